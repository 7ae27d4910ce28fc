#include "ui/kit/Kit.h"

#include <QDir>
#include <QString>
#include <mutex>

// Resource initialisers live outside any namespace.
static void initIconResources() { Q_INIT_RESOURCE(icons); }

namespace Kit {

void initResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        initIconResources();
        // A caller (a test) may already have set its own folders first.
        QDir::addSearchPath(QStringLiteral("icons"), QStringLiteral(":/icons"));
    });
}

}  // namespace Kit
