// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ormik {

// Qt's own texts (the print dialog, the text areas' context menus, standard buttons) in the
// system's language where Qt has a catalogue for it, and in Russian, as the rest of the program
// is, where it has none or the system's language is English. Needs the application object;
// returns false where no catalogue could be loaded (Qt's texts then stay English).
bool installQtTranslation();

} // namespace ormik
