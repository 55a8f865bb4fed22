#pragma once
// A window's reading again each time it comes back to the front, but for
// two activations: the showing's own (the showing read it already) and the
// one a box of the reading brings when it closes (or boxes would follow one
// another without end while the server is out of reach).
class QEvent;
class QWidget;

class ReleituraNaAtivacao {
 public:
  // The showing read the list.
  void LidaNaExibicao() { exibicao_ = true; }
  // A box of the reading is (or was just) shown: its closing reads nothing.
  void PulaAProxima() { pula_ = true; }
  // True when `e` activates the visible `janela` and the list is to be read.
  bool DeveReler(const QEvent *e, const QWidget *janela);

 private:
  bool exibicao_ = false;
  bool pula_ = false;
};
