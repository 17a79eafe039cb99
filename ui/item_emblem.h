#pragma once

#include <QRect>

#include "ui/file_list_states.h"

class QPainter;

namespace varnhold {

// The emblems drawn before an item's name, each a shape of its own so that they tell apart
// without their colours: a green circle with a tick (installed), a blue square with an unequal
// sign (another version installed), a red diamond with an exclamation mark (damaged), an orange
// hourglass (the game deletes it soon).
void PaintEmblem(QPainter& painter, const QRect& box, ItemEmblem emblem);

}  // namespace varnhold
