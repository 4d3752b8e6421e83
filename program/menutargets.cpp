// What each entry of the menu table opens. Hooking a window to a menu item: add its name here
// with
//     child<TFormxxx>       an MDI child window under the one-window protocol
//     modal<TFormxxx>       a modal dialog owned by the main window (children stay open)
// and include the window's header below. Buttons with `sameAs` follow their menu item.
#include "program/menutargets.h"
#include "app/tformqtcs2.h"
#include "app/tformxtbf.h"
#include "app/tformxtcsh.h"
#include "app/tformzxbz.h"
#include "app/tuserfm.h"
#include "app/tyhsqglfm.h"
#include "membership/tformjfdhcx.h"
#include "membership/tformkhdhtj.h"
#include "membership/tformkhsrcx.h"
#include "membership/tformkhzlcx.h"
#include "membership/tformxhmxcx.h"
#include "membership/tformxhtj.h"
#include "membership/tformygyjcx.h"
#include "costing/tformcpgl.h"
#include "costing/tformgygl2.h"
#include "program/tchildhost.h"
#include "quotation/tformbjdsc.h"
#include "quotation/tformbjhzb.h"
#include "quotation/tformlsbjgl.h"
#include "reference/tformdyzl.h"
#include "reference/tformgxmcjgdj.h"
#include "reference/tformgysygl.h"
#include "reference/tformkhgl.h"
#include "reference/tformycljgdy.h"
#include "reference/tformygcx.h"
#include <cstring>
#include <utility>

namespace {
template <class W>
void child(TChildHost &m)
{
    m.openChild<W>();
}

template <class W>
[[maybe_unused]] void modal(TChildHost &m)
{
    m.openModal<W>();
}

void help(TChildHost &m) { m.OpenHelpFolder(); }

void support(TChildHost &m)
{
    m.CloseAllChildren();
    m.openChild<TFormzxbz>();
}

void quit(TChildHost &m) { m.hostWindow()->close(); }

// the cost window's quotation-sheet buttons open the generator, a higher library
void costWindow(TChildHost &m)
{
    TFormgygl2::setQuotationActions(&TFormbjdsc::generate, &TFormbjdsc::showSaved);
    m.openChild<TFormgygl2>();
}

const std::pair<const char *, MenuTarget> Targets[] = {
    {"s_khzlgl", child<TFormycljgdy>},
    {"N5", child<TFormygcx>},
    {"N19", child<TFormqtcs2>},
    {"N12", child<TFormgxmcjgdj>},
    {"N13", child<TFormgysygl>},
    {"s_sjtj", child<TFormxhtj>},
    {"s_xhmxcx", child<TFormxhmxcx>},
    {"s_jfdhcx", child<TFormjfdhcx>},
    {"N8", child<TFormygyjcx>},
    {"N11", child<TFormkhdhtj>},
    {"spSkinButton13", child<TFormkhzlcx>},
    {"spSkinButton3", child<TFormkhsrcx>},
    {"N20", child<TFormkhgl>},
    {"spSkinButton4", modal<TFormdyzl>},   // the hidden navigation button "导入客户资料"
    {"N21", child<TFormcpgl>},
    {"N16", costWindow},
    {"N17", child<Tformlsbjgl>},
    {"N15", child<TFormbjhzb>},
    {"s_xzczy", child<Tuserfm>},
    {"s_czysqgl", child<Tyhsqglfm>},
    {"s_sjbf", child<TFormxtbf>},
    {"s_csh", child<TFormxtcsh>},
    {"N9", help},
    {"N4", support},
    {"n22", quit},
};
}

MenuTarget MenuTargets::of(const char *name)
{
    for (const auto &[n, target] : Targets)
        if (std::strcmp(n, name) == 0)
            return target;
    return nullptr;
}
