#pragma once

class QWidget;

// The text field of an editable combo box is a field of its own to a screen reader, and the
// combo's buddy label does not name it: each gets the combo's name (its accessible name, or
// its buddy label's caption). Called once the window's combos are editable.
void NameComboTexts(QWidget *window);
