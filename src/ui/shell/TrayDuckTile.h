#pragma once

#include <QWidget>

class AppState;
class LiveDuck;

// The tray window's header tile: the duck on a dark rounded square, its beak
// following the microphone level while a dictation records.
class TrayDuckTile : public QWidget {
    Q_OBJECT
public:
    static constexpr double levelSeconds = 0.09;

    explicit TrayDuckTile(AppState* state, QWidget* parent = nullptr);
    const LiveDuck* duck() const { return m_duck; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    AppState* m_state;
    LiveDuck* m_duck;
};
