#pragma once

// Qt's own texts (the standard buttons of message boxes, the file dialogs) in the program's language:
// Qt's German translation, qtbase_de.qm of Qt's translations folder, when the program speaks German.
// False when German is wanted and that file cannot be loaded; Qt's texts then stay English.
bool InstallQtTranslation(bool german);
