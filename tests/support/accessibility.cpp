/*
 * Switches the platform integration's accessibility on or off and reports whether Qt now agrees
 * with the request.
 */
#include "support/accessibility.h"

#include <QAccessible>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace tavrel::test {

bool setAccessibilityActive(bool active)
{
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility* accessibility = integration ? integration->accessibility() : nullptr;
    if (!accessibility)
        return false;
    accessibility->setActive(active);
    // Reads the state back instead of trusting setActive, so a platform that ignores the request
    // answers false.
    return QAccessible::isActive() == active;
}

}  // namespace tavrel::test
