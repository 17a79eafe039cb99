#include "app_icon.h"

#include <QPixmap>

namespace varnhold {

QIcon AppIcon() { return QIcon(QPixmap(":/icons/varnhold.xpm")); }

}  // namespace varnhold
