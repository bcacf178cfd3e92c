#pragma once

class QComboBox;

// The account and connection lists of the dialogs; each item's data is the record id. Texts are shown as
// stored. A read failure shows its error text in a box without owner.

// Clears the combo box, then every account of every type by address: text 20, a blank and the address.
void FillAccountCombo(QComboBox& combo);

// Appends every connection by name (the combo box is not cleared; the caller selects).
void FillConnectionCombo(QComboBox& combo);
