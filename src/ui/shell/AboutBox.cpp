/*
 * Builds and opens the About box without waiting for the user: the caller gets the box back at
 * once, and because of WA_DeleteOnClose the box deletes itself when it is closed.
 */
#include "ui/shell/AboutBox.h"

#include "app/BuildInfo.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

namespace AboutBox {

QMessageBox* open(QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("About Tovrin"));
    box->setAccessibleName(QStringLiteral("About Tovrin"));
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Tovrin"));
    box->setInformativeText(QStringLiteral("Version %1\n\nDictation for the Linux desktop: hold a key, speak, let go. "
                                           "Speech is recognised on this computer.")
                                .arg(BuildInfo::version()));
    // When the application has no window icon set, the bundled icon resource is used instead, so
    // the box still has an icon to show.
    const QIcon icon = QApplication::windowIcon().isNull() ? QIcon(QStringLiteral(":/icons/tovrin.svg"))
                                                            : QApplication::windowIcon();
    box->setIconPixmap(icon.pixmap(64, 64));
    box->setStandardButtons(QMessageBox::Ok);
    // Window-modal together with open(): only the parent window is blocked, and open() returns
    // before the user answers.
    box->setWindowModality(Qt::WindowModal);
    box->open();
    return box;
}

}  // namespace AboutBox
