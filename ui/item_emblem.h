#pragma once

#include <QRect>

class QPainter;

namespace varnhold {

// What the list shows of an item besides its name, most pressing first: a damaged stored file,
// a file the game deletes soon and does not have installed, another version of it (or a damaged
// file) installed, the same file installed. Which state shows which is the model's to say
// (TFileListModel::data).
enum class ItemEmblem { None, Damaged, PurgeSoon, OtherVersion, Installed };

// The emblems drawn before an item's name, each a shape of its own so that they tell apart
// without their colours: a green circle with a tick (installed), a blue square with an unequal
// sign (another version installed), a red diamond with an exclamation mark (damaged), an orange
// hourglass (the game deletes it soon). Each has a white ring outside a dark edge, so its shape
// stands out on any colour, light or dark, a selection's highlight too.
void PaintEmblem(QPainter& painter, const QRect& box, ItemEmblem emblem);

}  // namespace varnhold
