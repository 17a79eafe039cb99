#include "ui/app_icon.h"

#include <QPixmap>

// The picture lives in the window library's resources; a static library must register them.
static void RegisterResources() {
    Q_INIT_RESOURCE(resources);
}

namespace varnhold {

QIcon AppIcon() {
    RegisterResources();
    return QIcon(QPixmap(":/icons/varnhold.xpm"));
}

}  // namespace varnhold
