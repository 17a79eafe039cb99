#pragma once

#include <QIcon>

namespace varnhold {

// The program's icon: a green wire-frame cube with a dark top (ui/icons/varnhold.xpm).
QIcon AppIcon();

}  // namespace varnhold
