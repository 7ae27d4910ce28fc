#include "ui/kit/Page.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/CenteredColumnLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/Theme.h"

Page::Page(const QString& title, const QString& subtitle, QWidget* parent)
    : QScrollArea(parent)
    , m_title(new Label(title, Theme::pageTitle()))
    , m_subtitle(new Label(subtitle, Theme::body(), Theme::Tone::secondary))
    , m_block(new QWidget)
    , m_column(new QVBoxLayout(m_block))
    , m_trailingSlot(new QVBoxLayout)
{
    setFrameShape(QFrame::NoFrame);
    // The page is no stop of its own for Tab: it would take one and show nothing. It still
    // scrolls to the control that takes the focus.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_subtitle->setWordWrap(true);
    // Hidden only: showing a label before it has a parent would open it as a window of its own.
    if (subtitle.isEmpty()) m_subtitle->hide();

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(m_title);
    heading->addWidget(m_subtitle);

    // The accessory sits on the title's line (see setTrailing()).
    m_trailingSlot->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->addLayout(heading, 1);
    header->addLayout(m_trailingSlot);
    header->setAlignment(m_trailingSlot, Qt::AlignTop);

    m_column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_column->setSpacing(kSpacing);
    m_column->addLayout(header);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* centred = new CenteredColumnLayout(kMaximumWidth);
    centred->addWidget(m_block);
    outer->addLayout(centred);
    outer->addStretch(1);
    setWidget(content);
    content->setAutoFillBackground(false);
}

// The window background, painted on the viewport, stays in place while the page scrolls over it.
void Page::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    Theme::paintWindowBackground(painter, viewport()->rect(), palette());
}

void Page::setTitle(const QString& title) { m_title->setText(title); }

void Page::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void Page::setTrailing(QWidget* trailing)
{
    if (m_trailing) {
        m_trailingSlot->removeWidget(m_trailing);
        m_trailing->deleteLater();
    }
    m_trailing = trailing;
    if (!trailing) return;
    m_trailingSlot->setContentsMargins(0, trailingOffset(trailing), 0, 0);
    m_trailingSlot->addWidget(trailing);
}

int Page::trailingOffset(QWidget* trailing) const
{
    // A widget that shows text stands on the title's baseline: its text,
    // centred in it, has its baseline there. One without text (a symbol) is
    // centred on the title's line.
    const QFontMetrics title(m_title->font());
    const int height = trailing->sizeHint().height();
    QString text;
    if (const auto* button = qobject_cast<QAbstractButton*>(trailing)) text = button->text();
    else if (const auto* label = qobject_cast<QLabel*>(trailing)) text = label->text();
    if (text.isEmpty()) return std::max(0, (title.height() - height) / 2);
    const QFontMetrics own(trailing->font());
    const int ownBaseline = (height - own.height()) / 2 + own.ascent();
    return std::max(0, title.ascent() - ownBaseline);
}

void Page::addContent(QWidget* widget, int stretch) { m_column->addWidget(widget, stretch); }
void Page::addContent(QLayout* layout, int stretch) { m_column->addLayout(layout, stretch); }
