#pragma once

#include <vector>

// Every language-text slot the program reads, sorted and without repeats. Both shipped language
// files must fill each of them; tests also build their numbered test files from this list.
const std::vector<int>& usedTextSlots();
