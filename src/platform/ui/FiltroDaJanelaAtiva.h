#pragma once
// What a window watches over the whole application while it is the window in
// use: its controls brought up to date after every key and click, Caps Lock
// shown while its fields are typed in. The watch is on the application only
// while the window is the active one; once another window has the keyboard,
// or the window is hidden, the events of the rest of the program (a grid
// scrolled, a text typed elsewhere) no longer pass through it.
#include <QObject>
#include <functional>

class QWidget;

class FiltroDaJanelaAtiva : public QObject {
 public:
  // `acao` sees the application's events while `janela` is active; it
  // stops none. Owned by the window.
  FiltroDaJanelaAtiva(QWidget *janela, std::function<void(QObject *, QEvent *)> acao);
  ~FiltroDaJanelaAtiva() override;

  // True while the application's events pass through the watch.
  bool Instalado() const { return instalado_; }

 protected:
  // The window's activation and hiding.
  bool eventFilter(QObject *alvo, QEvent *e) override;

 private:
  void Acompanha();

  QWidget *janela_;
  QObject *observador_; // the filter on the application
  bool instalado_ = false;
};
