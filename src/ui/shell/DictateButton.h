#pragma once

#include "app/DictationPhase.h"

#include <QAbstractButton>
#include <QList>

class QTimer;

// The tray window's big button: "Start dictating" with the dictation key,
// the live level arcs with "Stop and type" while recording, and a spinner with
// "Transcribing…" while the recording is worked on (then it is disabled).
class DictateButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit DictateButton(QWidget* parent = nullptr);

    void setPhase(const DictationPhase& phase);
    void setLevels(const QList<float>& levels);
    void setKeyLabel(const QString& key);  // empty: no key shown
    QString keyLabel() const { return m_key; }

    DictationPhase phase() const { return m_phase; }
    // The words on the button for the phase.
    static QString label(const DictationPhase& phase);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool recording() const { return m_phase.is(DictationPhase::Kind::recording); }
    bool busy() const;
    void paintWave(QPainter& painter, const QRectF& area) const;
    void paintSpinner(QPainter& painter, const QRectF& area) const;
    void updateSpinner();

    DictationPhase m_phase;
    QList<float> m_levels;
    QString m_key;
    QTimer* m_spin;
    int m_spinStep = 0;
};
