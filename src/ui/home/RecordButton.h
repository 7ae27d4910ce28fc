#pragma once

#include <QAbstractButton>

// The Home pane's large record button: a 64-pixel circle with a soft shadow,
// in the accent colour with a microphone, or red with a stop symbol while
// recording.
class RecordButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kDiameter = 64;
    static constexpr int kShadowRadius = 12;
    static constexpr int kShadowOffset = 4;

    explicit RecordButton(QWidget* parent = nullptr);

    void setRecording(bool recording);
    bool recording() const { return m_recording; }
    QColor color() const;
    QString symbol() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_recording = false;
};
