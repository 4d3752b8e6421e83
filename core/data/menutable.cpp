// The main window's menus and panel buttons in one table: it builds the menus, is what
// ApplyRights walks, and seeds the function lists fcd/scd of a new database. What an item
// opens is program/menutargets.cpp; the comments name the window for a reader.
#include "core/data/menutable.h"
#include <cstring>

// The name of each entry is what the menu field in items() refers to. The two tables agree by
// spelling alone, so a name changed here must be changed there as well.
const std::vector<MenuEntry> &MenuTable::menus()
{
    // Built on the first call and kept until the program ends, so a caller may hold on to the
    // returned reference.
    static const std::vector<MenuEntry> m = {
        {"m_jcsjgl", "基础数据管理", true}, {"m_rccl", "日常管理", true}, {"m_sjtj", "数据统计管理", false},
        {"m_czygl", "操作员管理", true},    {"m_xtwh", "系统维护", true}, {"About", "在线帮助", true},
    };
    return m;
}

const std::vector<MenuItemEntry> &MenuTable::items()
{
    // An item's visible flag is separate from its menu's: m_sjtj is hidden although its items are
    // marked visible. Separators carry unique names too, such as N18 and N7, so item() can find
    // them like other rows.
    static const std::vector<MenuItemEntry> t = {
        {"m_jcsjgl", "s_khzlgl", "原材料及价格定义", "", true},
        {"m_jcsjgl", "N12", "工序名称及加工单价设置", "", true},   // TFormgxmcjgdj
        {"m_jcsjgl", "N13", "常用工艺术语定义", "", false},        // TFormgysygl
        {"m_jcsjgl", "N14", "外购件标准件辅助材料设置", "", false},
        {"m_jcsjgl", "N20", "客户管理", "", true},   // TFormkhgl
        {"m_jcsjgl", "N5", "员工设置", "", true},
        {"m_jcsjgl", "N18", "-", "", true},
        {"m_jcsjgl", "N19", "其它参数设置", "", true},
        {"m_rccl", "N21", "产品管理", "", true},         // TFormcpgl
        {"m_rccl", "N16", "产品报价管理", "", true},     // TFormgygl2
        {"m_rccl", "N17", "历史报价单查询", "", true},   // Tformlsbjgl
        {"m_rccl", "N15", "产品报价管理", "", false},    // TFormbjhzb
        {"m_sjtj", "s_sjtj", "数据统计", "", true},
        {"m_sjtj", "s_xhmxcx", "消费明细查询", "", true},
        {"m_sjtj", "s_jfdhcx", "积分兑换查询", "", true},
        {"m_sjtj", "N7", "-", "", true},
        {"m_sjtj", "N8", "服务员工业绩查询", "", true},
        {"m_sjtj", "N11", "服务员工有客户积分兑换统计", "", true},
        {"m_czygl", "s_xzczy", "编辑操作员", "", true},
        {"m_czygl", "s_czysqgl", "操作员授权管理", "", true},
        {"m_xtwh", "s_sjbf", "数据备份和恢复", "", false},   // TFormxtbf
        {"m_xtwh", "N3", "-", "", false},
        {"m_xtwh", "s_csh", "系统初始化", "", true},   // TFormxtcsh
        {"About", "N9", "软件操作帮助", "F1", true},
        {"About", "N4", "在线帮助", "", true},
        {"About", "N1", "-", "", true},
        {"About", "n22", "退出", "", true},
    };
    return t;
}

const std::vector<PanelButtonEntry> &MenuTable::toolButtons()
{
    // In these rows gate and sameAs name the same item, so a button is allowed by the very item
    // whose target it runs.
    static const std::vector<PanelButtonEntry> t = {
        {"spSkinButton9", "N16", "N16", true, true},
        {"spSkinButton10", "N17", "N17", false, true},
        {"spSkinButton11", "N15", "N15", false, false},
    };
    return t;
}

const std::vector<PanelButtonEntry> &MenuTable::navigationButtons()
{
    // spSkinButton13 has a gate but no sameAs: s_khzlgl allows the click, yet the target is not
    // taken from that item. Test both fields for nullptr before a look-up, because item() hands
    // its argument to strcmp.
    static const std::vector<PanelButtonEntry> t = {
        {"spSkinButton1", nullptr, nullptr, false, true},       {"spSkinButton13", "s_khzlgl", nullptr, false, true},
        {"spSkinButton5", "s_sjtj", "s_sjtj", false, true},     {"spSkinButton6", "s_xhmxcx", "s_xhmxcx", false, true},
        {"spSkinButton2", "s_jfdhcx", "s_jfdhcx", false, true}, {"spSkinButton3", nullptr, nullptr, false, true},
        {"spSkinButton4", nullptr, nullptr, false, true},   // modal TFormdyzl
    };
    return t;
}

// Returns a pointer into the static table, which the caller must not free. Case counts: "n22" is
// found, "N22" gives nullptr.
const MenuItemEntry *MenuTable::item(const char *name)
{
    for (const MenuItemEntry &e : items())
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}

// Compares the characters, since two equal literals need not share one address.
bool MenuTable::isSeparator(const MenuItemEntry &e) { return std::strcmp(e.caption, "-") == 0; }
