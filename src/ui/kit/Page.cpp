#include "ui/kit/Page.h"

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
    viewport()->setAutoFillBackground(false);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_subtitle->setWordWrap(true);
    m_subtitle->setVisible(!subtitle.isEmpty());

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(m_title);
    heading->addWidget(m_subtitle);

    // The accessory sits on the title's line: its centre on the centre of that line.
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
    const int line = QFontMetrics(m_title->font()).height();
    const int offset = std::max(0, (line - trailing->sizeHint().height()) / 2);
    m_trailingSlot->setContentsMargins(0, offset, 0, 0);
    m_trailingSlot->addWidget(trailing);
}

void Page::addContent(QWidget* widget, int stretch) { m_column->addWidget(widget, stretch); }
void Page::addContent(QLayout* layout, int stretch) { m_column->addLayout(layout, stretch); }
