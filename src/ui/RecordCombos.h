#pragma once

class QComboBox;

// The account and connection lists of the dialogs; each item's data is the record id. Texts are shown as
// stored. A read failure shows its error text in a box without owner.

// Clears the combo box, then every account of every type by address: text 20, a blank and the address.
void FillAccountCombo(QComboBox& combo);

// Appends every connection by name (the combo box is not cleared; the caller selects).
void FillConnectionCombo(QComboBox& combo);

// A list with a single choice shows it chosen when nothing is: the one entry whose data is not -1 (the
// data of a "(choose ...)" entry) is selected. A list with more choices, or a chosen one, stays as it is.
void ChooseSingleEntry(QComboBox& combo);
