#include "DateEdit.h"

#include "CliqueQueSai.h"
#include "Dialogs.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHash>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

DateEdit::DateEdit(QWidget *parent, const QString &displayFormat) : QDateTimeEdit(parent) {
  setCalendarPopup(true);
  setDisplayFormat(displayFormat);
  LeFormato();
  // A date set from elsewhere (the calendar, the form) replaces what was being typed.
  connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
    if (digitando_ && !aplicando_) {
      digitando_ = false;
      Solta();
    }
  });
}

void DateEdit::LeFormato() {
  partes_.clear();
  separadores_.clear();
  const QString formato = displayFormat();
  QString literal;
  QStringList literais;
  for (int i = 0; i < formato.size();) {
    const QChar c = formato.at(i);
    if (!c.isLetter() && c != u'\'') {
      literal += c;
      ++i;
      continue;
    }
    int fim = i;
    while (fim < formato.size() && formato.at(fim) == c)
      ++fim;
    const int letras = fim - i;
    int tamanho = 0;
    if (QStringLiteral("dMhHms").contains(c) && letras <= 2)
      tamanho = 2;
    else if (c == u'y' && (letras == 2 || letras == 4))
      tamanho = letras;
    if (tamanho == 0) {
      // A name, a fraction or a quoted text: typed as Qt types it.
      partes_.clear();
      return;
    }
    literais << literal;
    literal.clear();
    Parte p;
    p.letra = c;
    p.tamanho = tamanho;
    partes_.append(p);
    i = fim;
  }
  literais << literal;
  // The parts' places in the text shown while typing: each as wide as its digits.
  int pos = 0;
  for (int i = 0; i < partes_.size(); ++i) {
    pos += int(literais[i].size());
    partes_[i].inicio = pos;
    pos += partes_[i].tamanho;
  }
  separadores_ = literais.join(QChar(0));
}

int DateEdit::ParteNaPosicao(int posicao) const {
  for (int i = 0; i < partes_.size(); ++i)
    if (posicao <= partes_[i].inicio + partes_[i].tamanho)
      return i;
  return int(partes_.size()) - 1;
}

int DateEdit::ParteDoCursor() const {
  const QLineEdit *e = lineEdit();
  if (e->hasSelectedText())
    return ParteNaPosicao(e->selectionStart());
  // Past the text's end no part is under the cursor: the date is typed from its start.
  if (e->cursorPosition() >= e->text().size())
    return 0;
  return ParteNaPosicao(e->cursorPosition());
}

void DateEdit::Comeca() {
  const QDateTime agora = dateTime();
  for (Parte &p : partes_) {
    int valor = 0;
    switch (p.letra.unicode()) {
    case 'd':
      valor = agora.date().day();
      break;
    case 'M':
      valor = agora.date().month();
      break;
    case 'y':
      valor = p.tamanho == 2 ? agora.date().year() % 100 : agora.date().year();
      break;
    case 'h':
    case 'H':
      valor = agora.time().hour();
      break;
    case 'm':
      valor = agora.time().minute();
      break;
    default:
      valor = agora.time().second();
      break;
    }
    p.texto = QString::number(valor).rightJustified(p.tamanho, u'0');
  }
  QLineEdit *e = lineEdit();
  atual_ = ParteDoCursor();
  digitados_ = 0;
  digitando_ = true;
  // A click elsewhere is looked at before it moves the focus (eventFilter).
  QCoreApplication::instance()->installEventFilter(this);
  // Qt's box reads its text at every change, and its validator cuts it to a
  // date that exists; they see the text again only once the date is whole.
  e->blockSignals(true);
  validador_ = e->validator();
  e->setValidator(nullptr);
}

void DateEdit::Solta() {
  QCoreApplication::instance()->removeEventFilter(this);
  QLineEdit *e = lineEdit();
  e->blockSignals(false);
  if (validador_ && !e->validator())
    e->setValidator(validador_);
  validador_ = nullptr;
}

void DateEdit::Mostra() {
  const QStringList literais = separadores_.split(QChar(0));
  QString texto;
  for (int i = 0; i < partes_.size(); ++i)
    texto += literais.value(i) + partes_[i].texto.leftJustified(partes_[i].tamanho, u'_');
  texto += literais.value(partes_.size());
  QLineEdit *e = lineEdit();
  e->setText(texto);
  const Parte &p = partes_[atual_];
  if (digitados_ == 0)
    e->setSelection(p.inicio + p.tamanho, -p.tamanho); // the part that the next digit replaces
  else
    e->setCursorPosition(p.inicio + digitados_);
  cursor_ = e->cursorPosition();
}

void DateEdit::Avanca() {
  if (atual_ + 1 < partes_.size()) {
    ++atual_;
    digitados_ = 0;
  }
}

QDateTime DateEdit::Digitada() const {
  const QDate hoje = dateTime().date();
  const QTime hora = dateTime().time();
  int dia = hoje.day(), mes = hoje.month(), ano = hoje.year();
  int h = hora.hour(), m = hora.minute(), s = hora.second();
  for (const Parte &p : partes_) {
    bool ok = false;
    const int valor = p.texto.toInt(&ok);
    // Every part needs a digit; a year, all of its digits.
    if (!ok || p.texto.isEmpty() || (p.letra == u'y' && p.texto.size() < p.tamanho))
      return QDateTime();
    switch (p.letra.unicode()) {
    case 'd':
      dia = valor;
      break;
    case 'M':
      mes = valor;
      break;
    case 'y':
      ano = p.tamanho == 2 ? 1900 + valor : valor;
      break;
    case 'h':
    case 'H':
      h = valor;
      break;
    case 'm':
      m = valor;
      break;
    default:
      s = valor;
      break;
    }
  }
  if (!QDate::isValid(ano, mes, dia) || !QTime::isValid(h, m, s))
    return QDateTime();
  return QDateTime(QDate(ano, mes, dia), QTime(h, m, s), dateTime().timeSpec());
}

QString DateEdit::TextoDigitado() const {
  const QStringList literais = separadores_.split(QChar(0));
  QString texto;
  for (int i = 0; i < partes_.size(); ++i)
    texto += literais.value(i) + partes_[i].texto;
  return texto + literais.value(partes_.size());
}

bool DateEdit::Conclui() {
  const QDateTime digitada = Digitada();
  if (!digitada.isValid() || digitada < minimumDateTime() || digitada > maximumDateTime()) {
    Dialogs::instance().MessageBox(QStringLiteral("Data inválida: ") + TextoDigitado(), Dialogs::applicationTitle(),
                                   mbOK, MsgIcon::Warning, mbOK, this);
    return false;
  }
  digitando_ = false;
  Solta();
  aplicando_ = true;
  setDateTime(digitada);
  aplicando_ = false;
  // The box stands on the part typed last, as Qt's own box does after it:
  // after a whole date, Tab goes on to the next field.
  static const QHash<QChar, Section> kSecoes = {{u'd', DaySection},   {u'M', MonthSection}, {u'y', YearSection},
                                                {u'h', HourSection},  {u'H', HourSection},  {u'm', MinuteSection},
                                                {u's', SecondSection}};
  setSelectedSection(kSecoes.value(partes_[atual_].letra, NoSection));
  return true;
}

void DateEdit::Abandona() {
  digitando_ = false;
  Solta();
  aplicando_ = true;
  setDateTime(dateTime()); // shows the date kept again
  aplicando_ = false;
}

void DateEdit::keyPressEvent(QKeyEvent *e) {
  if (partes_.isEmpty() || isReadOnly() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    QDateTimeEdit::keyPressEvent(e);
    return;
  }
  const QString t = e->text();
  const bool digito = t.size() == 1 && t.at(0).isDigit();
  if (digito && !digitando_) {
    Comeca();
  } else if (digitando_ && lineEdit()->cursorPosition() != cursor_) {
    // A click moved the cursor: the part under it is typed afresh.
    atual_ = ParteDoCursor();
    digitados_ = 0;
  }
  if (!digitando_) {
    QDateTimeEdit::keyPressEvent(e);
    return;
  }
  e->accept();
  if (digito) {
    // The last part is full and the date waits to be mended: the digits
    // typed on are a new date, from its first part.
    if (digitados_ >= partes_[atual_].tamanho) {
      atual_ = 0;
      digitados_ = 0;
    }
    Parte &p = partes_[atual_];
    if (digitados_ == 0)
      p.texto.clear();
    p.texto += t;
    ++digitados_;
    if (p.texto.size() >= p.tamanho) {
      if (atual_ + 1 == partes_.size()) {
        Mostra();
        // The last part typed whole: a date that exists is kept at once;
        // one that does not waits to be mended or refused.
        if (Digitada().isValid())
          Conclui();
        return;
      }
      Avanca();
    }
    Mostra();
    return;
  }
  switch (e->key()) {
  case Qt::Key_Backspace: {
    if (digitados_ == 0 && atual_ > 0) {
      --atual_;
      digitados_ = int(partes_[atual_].texto.size());
    }
    Parte &p = partes_[atual_];
    if (digitados_ > 0) {
      p.texto.chop(1);
      --digitados_;
    }
    Mostra();
    return;
  }
  case Qt::Key_Left:
  case Qt::Key_Right:
  case Qt::Key_Home:
  case Qt::Key_End:
    atual_ = e->key() == Qt::Key_Home   ? 0
             : e->key() == Qt::Key_End  ? int(partes_.size()) - 1
             : e->key() == Qt::Key_Left ? std::max(0, atual_ - 1)
                                        : std::min(int(partes_.size()) - 1, atual_ + 1);
    digitados_ = 0;
    Mostra();
    return;
  case Qt::Key_Escape:
    Abandona();
    return;
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
    // The date typed whole: Tab goes on to the next field, as after any field typed.
    if (Conclui())
      QWidget::focusNextPrevChild(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
    return;
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
  case Qt::Key_F4:
    // Leaving the box, or stepping a part: first the typed date is kept.
    if (Conclui())
      QDateTimeEdit::keyPressEvent(e);
    return;
  default:
    break;
  }
  // A separator ends a part typed short; right after a full part it is
  // passed over, as the part ended by itself.
  if (t.size() == 1 && !t.at(0).isLetterOrNumber() && !t.at(0).isSpace() && t.at(0).isPrint()) {
    if (digitados_ > 0) {
      Parte &p = partes_[atual_];
      if (p.letra != u'y')
        p.texto = p.texto.rightJustified(p.tamanho, u'0');
      Avanca();
      Mostra();
    }
  }
}

void DateEdit::focusInEvent(QFocusEvent *e) {
  // Back with a date half typed, from another window or given back by the
  // program once a box closed: it waits as it was (Qt's box would show its
  // kept date again).
  if (digitando_) {
    QCoreApplication::sendEvent(lineEdit(), e);
    QWidget::focusInEvent(e);
    Mostra();
    return;
  }
  QDateTimeEdit::focusInEvent(e);
}

void DateEdit::focusOutEvent(QFocusEvent *e) {
  if (digitando_) {
    if (e->reason() == Qt::ActiveWindowFocusReason) {
      QCoreApplication::sendEvent(lineEdit(), e);
      QWidget::focusOutEvent(e);
      return;
    }
    if (Digitada().isValid() && Digitada() >= minimumDateTime() && Digitada() <= maximumDateTime()) {
      Conclui();
    } else {
      // Left elsewhere with a date that cannot be kept: the one before stays, and the user is told.
      const QString texto = TextoDigitado();
      Abandona();
      if (e->reason() != Qt::PopupFocusReason) {
        QPointer<DateEdit> eu(this);
        QTimer::singleShot(0, this, [eu, texto] {
          if (eu && eu->isVisible())
            Dialogs::instance().MessageBox(QStringLiteral("Data inválida: ") + texto +
                                               QStringLiteral("\nA data anterior foi mantida."),
                                           Dialogs::applicationTitle(), mbOK, MsgIcon::Warning, mbOK, eu);
        });
      }
    }
  }
  QDateTimeEdit::focusOutEvent(e);
}

void DateEdit::hideEvent(QHideEvent *e) {
  // Hidden by the program (its window closed by the title bar's X or Alt+F4,
  // which leave no focus behind): a date half typed goes with it, and the box
  // shows the date kept when it shows again. A window minimized keeps it.
  if (digitando_ && !e->spontaneous())
    Abandona();
  QDateTimeEdit::hideEvent(e);
}

bool DateEdit::focusNextPrevChild(bool next) {
  // Tab while a date is typed, from whichever part (Qt's box hands a Tab on
  // its last part straight to the next field): the date is kept first, or
  // refused and left to be mended, as from the first part.
  if (digitando_) {
    if (Conclui())
      QWidget::focusNextPrevChild(next);
    return true;
  }
  return QDateTimeEdit::focusNextPrevChild(next);
}

bool DateEdit::eventFilter(QObject *alvo, QEvent *e) {
  // A press on another field or a button of this window while the date typed
  // cannot be kept: the date is named and left to be mended, as Tab leaves it,
  // and the press goes no further (the button's work does not run on the date
  // before). Seen on its way to the window, before it moves the focus.
  if (digitando_ && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) &&
      alvo->isWindowType() && alvo == window()->windowHandle() && isVisible()) {
    const auto *clique = static_cast<const QMouseEvent *>(e);
    const QDateTime digitada = Digitada();
    const bool fica = digitada.isValid() && digitada >= minimumDateTime() && digitada <= maximumDateTime();
    if (!fica && CliqueQueSai::BotaoQueSai(this, clique->globalPosition().toPoint())) {
      // A button that cancels or closes keeps nothing typed: the date is
      // dropped, with no word, and the button works.
      Abandona();
    } else if (!fica && CliqueQueSai::SaiDo(this, clique->globalPosition().toPoint())) {
      Conclui();
      return true;
    }
  }
  return QDateTimeEdit::eventFilter(alvo, e);
}

void DateEdit::wheelEvent(QWheelEvent *e) {
  if (digitando_ && !Conclui())
    return;
  QDateTimeEdit::wheelEvent(e);
}
