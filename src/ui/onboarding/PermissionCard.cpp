/*
 * Builds one permission card as a single row: an accent symbol, the title over a wrapping detail,
 * then a check and an "Allow" button, where setGranted shows one or the other. The allow action is
 * wired to the button once, in the constructor. The constructor ends in setGranted(false), so a
 * new card starts ungranted.
 */
#include "ui/onboarding/PermissionCard.h"

#include "ui/kit/Label.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/Symbols.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The symbol is given a frame wider than its own size, so every card's title starts at the same x
// whatever its symbol.
constexpr int kIconFrame = 28;
constexpr int kIconSize = 20;
constexpr int kCheckSize = 20;
}  // namespace

PermissionCard::PermissionCard(const QString& icon, const QString& title, const QString& detail,
                               std::function<void()> allow, QWidget* parent)
    : Card(false, 16, parent)
{
    setAccessibleName(title);
    setAccessibleDescription(detail);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);

    auto* symbol = new SymbolView(icon, kIconSize, this);
    symbol->setColor(Theme::accent());
    symbol->setFixedWidth(kIconFrame);
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new Label(title, Theme::headline(), Theme::Tone::primary, this));
    auto* detailLabel = new Label(detail, Theme::callout(), Theme::Tone::secondary, this);
    detailLabel->setWordWrap(true);
    texts->addWidget(detailLabel);
    row->addLayout(texts, 1);

    // The check must exist before setGranted runs at the end of the constructor.
    m_check = new SymbolView(QStringLiteral("checkmark.circle.fill"), kCheckSize, this);
    m_check->setColor(Theme::whisper());
    m_check->setAccessibleName(QStringLiteral("Allowed"));
    m_check->setAccessibleDescription(title);
    row->addWidget(m_check, 0, Qt::AlignVCenter);

    m_allow = new QPushButton(QStringLiteral("Allow"), this);
    m_allow->setAccessibleName(QStringLiteral("Allow"));
    m_allow->setAccessibleDescription(title);
    // Keeps the button from becoming an auto-default button in a dialog, so Return is not taken by
    // it when it has focus.
    m_allow->setAutoDefault(false);
    Kit::makeProminent(m_allow);
    // Whether an action exists is recorded before the action is moved into connect; an empty
    // action gets no connection and never a visible button.
    m_canAllow = bool(allow);
    if (allow) connect(m_allow, &QPushButton::clicked, this, std::move(allow));
    row->addWidget(m_allow, 0, Qt::AlignVCenter);

    column()->addLayout(row);
    setGranted(false);
}

void PermissionCard::setGranted(bool granted)
{
    m_granted = granted;
    m_check->setVisible(granted);
    // Both conditions hide the button: granted, or no action at all. For example, ungranted with
    // no action shows neither the check nor the button.
    m_allow->setVisible(!granted && m_canAllow);
}
