#pragma once

#include "model/SpeechModel.h"
#include "ui/kit/Page.h"
#include "ui/shell/UiEnvironment.h"

#include <QColor>
#include <QList>

class ModelCard;

// The Models pane: the catalog's speech models in two groups, Parakeet and
// Whisper, each a grid of cards with columns at least 250 wide, and a footer
// about where the models come from.
class ModelsView : public Page {
    Q_OBJECT
public:
    static constexpr int kMinimumColumnWidth = 250;
    static constexpr int kGridSpacing = 12;

    explicit ModelsView(const UiEnvironment& env, QWidget* parent = nullptr);

    QList<ModelCard*> cards() const { return m_cards; }

private:
    QWidget* group(const QString& title, const QString& subtitle, const QString& icon, const QColor& color,
                   SpeechModel::Engine engineKind, const UiEnvironment& env);

    QList<ModelCard*> m_cards;
};
