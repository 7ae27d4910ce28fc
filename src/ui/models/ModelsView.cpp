#include "ui/models/ModelsView.h"

#include "ui/kit/Label.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/models/AdaptiveGridLayout.h"
#include "ui/models/ModelCard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The engine's symbol on a soft tile of its colour.
class IconTile : public QWidget {
public:
    IconTile(const QString& symbol, const QColor& color, QWidget* parent) : QWidget(parent), m_color(color)
    {
        setFixedSize(34, 34);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* icon = new SymbolView(symbol, 17, this);
        icon->setColor(color);
        icon->setAccessibleName(symbol);
        layout->addWidget(icon, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 9, 9);
        painter.fillPath(shape, Theme::withOpacity(m_color, 0.15));
    }

private:
    QColor m_color;
};

}  // namespace

ModelsView::ModelsView(const UiEnvironment& env, QWidget* parent)
    : Page(QStringLiteral("Models"),
           QStringLiteral("Speech recognition runs on this computer. Pick one model; switch any time."), parent)
{
    setAccessibleName(QStringLiteral("Models"));
    addContent(group(QStringLiteral("NVIDIA Parakeet"), QStringLiteral("Fastest and most accurate for European languages"),
                     QStringLiteral("bolt.fill"), Theme::parakeet(), SpeechModel::Engine::parakeet, env));
    addContent(group(QStringLiteral("OpenAI Whisper"), QStringLiteral("99 languages, sizes for every computer"),
                     QStringLiteral("globe"), Theme::whisper(), SpeechModel::Engine::whisper, env));

    auto* footer = new QHBoxLayout;
    footer->setSpacing(6);
    auto* lock = new SymbolView(QStringLiteral("lock.shield"), 13, block());
    lock->setTone(Theme::Tone::secondary);
    lock->setAccessibleName(QStringLiteral("Privacy"));
    auto* note = new Label(QStringLiteral("Models are downloaded once from Hugging Face and then work offline. "
                                          "Your audio is never uploaded."),
                           Theme::callout(), Theme::Tone::secondary, block());
    note->setWordWrap(true);
    footer->addWidget(lock, 0, Qt::AlignTop);
    footer->addWidget(note, 1);
    addContent(footer);
    column()->addStretch(1);
}

QWidget* ModelsView::group(const QString& title, const QString& subtitle, const QString& icon, const QColor& color,
                           SpeechModel::Engine engineKind, const UiEnvironment& env)
{
    auto* group = new QWidget(block());
    group->setAccessibleName(title);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new IconTile(icon, color, group), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new Label(title, Theme::title3(QFont::DemiBold), Theme::Tone::primary, group));
    texts->addWidget(new Label(subtitle, Theme::callout(), Theme::Tone::secondary, group));
    header->addLayout(texts, 1);
    layout->addLayout(header);

    auto* grid = new AdaptiveGridLayout(kMinimumColumnWidth, kGridSpacing);
    for (const SpeechModel& model : SpeechModel::catalog()) {
        if (model.engine != engineKind) continue;
        auto* card = new ModelCard(model, env, group);
        grid->addWidget(card);
        m_cards.append(card);
    }
    layout->addLayout(grid);
    return group;
}
