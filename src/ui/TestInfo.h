#pragma once
// The Test Center's description picker: one item per test of the test table, each showing the test's
// description file from the Docs folder in the test pane.

class TMainForm;

// Fills the picker with its items and hooks the user's pick to TestInfoComboChange. Does nothing when
// the picker is already filled.
void SetUpTestInfoCombo(TMainForm& form);

// The user picked an item: the pane gets the focus and shows the item's description, replacing what it held.
// A file that cannot be read raises a file error and leaves the pane as it was.
void TestInfoComboChange(TMainForm& form);
