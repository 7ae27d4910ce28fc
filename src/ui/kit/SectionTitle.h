#pragma once

#include "ui/kit/Label.h"

// A small heading: the text in capitals, caption size, semibold, slightly
// tracked, in the secondary tone. Its accessible name is the text as given.
class SectionTitle : public Label {
    Q_OBJECT
public:
    static constexpr qreal kTracking = 0.6;

    explicit SectionTitle(const QString& text, QWidget* parent = nullptr);

    // The heading's font, for a heading that has to fit (a FittedLabel given the text in capitals).
    static QFont titleFont();

    void setText(const QString& text);
    QString sourceText() const { return m_source; }

private:
    QString m_source;
};
