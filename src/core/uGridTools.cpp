/*
 * Gives a QTableView whose model is a DataSetModel its shared list tools: column widths from
 * fields and sample rows, tips for cut cell text, filter by the current cell, sort by a column,
 * count, exact sum, clearing date fields, and the pop-up menu that wires them to actions. Each
 * tool resolves the model with ModeloDaGrade, the ClientDataSet with DataSetDaGrade and the field
 * with CampoSelecionado, and most step back while the dataset KeepsEdit. The grid's Base colour is
 * the shared state that shows a filter: grey while one is applied, CorDaJanela once it is removed.
 * AnexaFerramentasDaGrade builds the MenuDaGrade that DesativaFiltroDaGrade,
 * ClassificaGradeSomenteLeitura and AcrescentaDadosCadastraisDoUsuario then take, so it runs
 * first.
 */
#include "core/uGridTools.h"
#include "core/uDicaDaGrade.h"

#include "core/uAplicativo.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Formats.h"
#include "platform/dataset/widgets/DataSetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/StatusLine.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

// ===========================================================================
// The grid behind the tools

DataSetModel *ModeloDaGrade(QTableView *grade) {
  // qobject_cast yields nullptr for any other model class, so on such a grid every tool below
  // finds no model and no dataset, and either does nothing or shows its message.
  return grade ? qobject_cast<DataSetModel *>(grade->model()) : nullptr;
}

ClientDataSet *DataSetDaGrade(QTableView *grade) {
  DataSetModel *m = ModeloDaGrade(grade);
  return m ? m->dataSet() : nullptr;
}

// Without a current index the first column's field is taken: a grid with no cell chosen yet
// answers fieldAt(0).
Field *CampoSelecionado(QTableView *grade) {
  DataSetModel *m = ModeloDaGrade(grade);
  if (!m || m->columnCount() == 0)
    return nullptr;
  QModelIndex cur = grade->currentIndex();
  return m->fieldAt(cur.isValid() ? cur.column() : 0);
}

QColor CorDaGrade(QTableView *grade) { return grade->palette().color(QPalette::Base); }

// The palette is copied, changed and set back, because a widget's palette cannot be edited in
// place; the filter tools signal their state through this Base colour.
void DefineCorDaGrade(QTableView *grade, const QColor &cor) {
  QPalette p = grade->palette();
  p.setColor(QPalette::Base, cor);
  grade->setPalette(p);
}

// Each column gets the widest of four measures: the field's declared width in '0' characters, its
// display name, the header's own size hint and the widest text among the first rows.
void LarguraDasColunasPelosCampos(QTableView *grade) {
  DataSetModel *m = ModeloDaGrade(grade);
  if (!m)
    return;
  // The first rows stand for the column's data; a long text stops at
  // kCaracteresDosDados characters.
  constexpr int kLinhasMedidas = 100;
  constexpr int kCaracteresDosDados = 60;
  const QFontMetrics fm = grade->fontMetrics();
  const int zero = fm.horizontalAdvance(QLatin1Char('0'));
  const int linhas = std::min(m->rowCount(), kLinhasMedidas);
  const QHeaderView *titulos = grade->horizontalHeader();
  for (int c = 0; c < m->columnCount(); ++c)
    if (Field *f = m->fieldAt(c)) {
      // The declared width in characters is clamped to 4..40: DisplayWidth 0 with Size 100 gives
      // 40, and DisplayWidth 2 gives 4; with a '0' 7 px wide, 40 becomes 7 * 41 = 287 px.
      const int largura = std::clamp(f->DisplayWidth > 0 ? f->DisplayWidth : f->Size(), 4, 40);
      int dados = 0;
      for (int r = 0; r < linhas; ++r) {
        const QModelIndex i = m->index(r, c);
        // A cell drawn in its own font is measured in it.
        const QVariant fonte = i.data(Qt::FontRole);
        const int texto = fonte.canConvert<QFont>() ? QFontMetrics(fonte.value<QFont>()).horizontalAdvance(i.data().toString())
                                                      : fm.horizontalAdvance(i.data().toString());
        dados = std::max(dados, texto);
      }
      // 12 px of padding, capped at 61 zero-widths; with a '0' of 7 px a very long text stops at
      // 427 px.
      dados = std::min(dados + 12, zero * (kCaracteresDosDados + 1));
      // The header's own measure of the title: bold, as the current column's
      // title is drawn, with the style's margins.
      grade->setColumnWidth(c, std::max({zero * (largura + 1), fm.horizontalAdvance(f->DisplayName()) + 12,
                                         titulos->sectionSizeHint(c), dados}));
    }
}

// Both connections use the grid as context, so they end when the grid is destroyed; the last call
// sizes the columns for whatever the model already holds.
void LarguraDasColunasACadaAbertura(QTableView *grade) {
  if (DataSetModel *m = ModeloDaGrade(grade)) {
    QObject::connect(m, &QAbstractItemModel::modelReset, grade, [grade] {
      LarguraDasColunasPelosCampos(grade);
      // Titles and masks given just after the opening change what the cells
      // show (a registration gains its points): measured again once they are.
      QTimer::singleShot(0, grade, [grade] { LarguraDasColunasPelosCampos(grade); });
    });
    // Titles and formats given after the opening (refreshColumns) count too.
    QObject::connect(m, &QAbstractItemModel::headerDataChanged, grade,
                     [grade](Qt::Orientation o) {
                       // Vertical header changes do not affect column widths and are ignored.
                       if (o == Qt::Horizontal)
                         LarguraDasColunasPelosCampos(grade);
                     });
  }
  LarguraDasColunasPelosCampos(grade);
}

namespace {

// The grid's tips for the texts its columns cut.
class DicaDoTextoCortado : public QObject {
 public:
  // Parented to the grid so it is deleted with it; the filter sits on the viewport because that is
  // where tooltip events for the cells arrive.
  explicit DicaDoTextoCortado(QTableView *grade) : QObject(grade), grade_(grade) {
    setObjectName(kNome);
    grade->viewport()->installEventFilter(this);
  }
  // The fixed object name is how TextoInteiroNaDica detects that a grid already has its filter.
  static inline const QString kNome = QStringLiteral("DicaDoTextoCortado");

 protected:
  // Returns true for every tooltip event over a cell without a model tip, so the view's own
  // handling never shows a second tip; when the text fits, any tip already showing is hidden.
  bool eventFilter(QObject *alvo, QEvent *e) override {
    if (e->type() != QEvent::ToolTip || alvo != grade_->viewport())
      return false;
    const auto *ajuda = static_cast<QHelpEvent *>(e);
    const QModelIndex i = grade_->indexAt(ajuda->pos());
    // A tip the model gives itself goes its own way.
    if (!i.isValid() || i.data(Qt::ToolTipRole).isValid())
      return false;
    if (TextoCortadoNaCelula(grade_, i))
      QToolTip::showText(ajuda->globalPos(), i.data(Qt::DisplayRole).toString(), grade_->viewport(),
                         grade_->visualRect(i));
    else
      QToolTip::hideText();
    return true;
  }

 private:
  QTableView *grade_;
};

} // namespace

// The display text, in the cell's own font when it has one, plus a margin on each side is compared
// with the column width: 100 px of text with a 3 px margin needs 106 px, so a 104 px column cuts
// it.
bool TextoCortadoNaCelula(const QTableView *grade, const QModelIndex &indice) {
  if (!grade || !indice.isValid())
    return false;
  const QVariant fonte = indice.data(Qt::FontRole);
  const QFontMetrics fm(fonte.canConvert<QFont>() ? fonte.value<QFont>() : grade->font());
  // The item's text keeps a margin either side, as the grid draws it.
  const int margem = grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1;
  return fm.horizontalAdvance(indice.data(Qt::DisplayRole).toString()) + 2 * margem >
         grade->columnWidth(indice.column());
}

void TextoInteiroNaDica(QTableView *grade) {
  // A lookup among the grid's direct children by name, so calling this again never installs a
  // second filter.
  if (grade && !grade->findChild<QObject *>(DicaDoTextoCortado::kNome, Qt::FindDirectChildrenOnly))
    new DicaDoTextoCortado(grade);
}

QColor CorDaJanela() { return QApplication::palette().color(QPalette::Base); }

QColor CorDaGradeFiltrada() { return QColor(192, 192, 192); }

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

// Restores the cursor and re-enables the dataset's controls on every way out.
class ControlesDesabilitados {
 public:
  // Disabling in the constructor and enabling in the destructor pairs the two even when a dialog
  // or the dataset throws before the scope ends.
  explicit ControlesDesabilitados(ClientDataSet *ds) : ds_(ds) { ds_->DisableControls(); }
  ~ControlesDesabilitados() { ds_->EnableControls(); }

 private:
  ClientDataSet *ds_;
};

// Type classes used to choose filter and sum rules: LargeInt counts as numeric but not as integer,
// and ehData also accepts Time.
bool ehTexto(FieldType t) { return t == FieldType::String || t == FieldType::WideString; }
bool ehInteiro(FieldType t) { return t == FieldType::Integer; }
bool ehDecimal(FieldType t) { return t == FieldType::Float || t == FieldType::Decimal; }
bool ehNumerico(FieldType t) { return ehInteiro(t) || ehDecimal(t) || t == FieldType::LargeInt; }
bool ehData(FieldType t) {
  return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime || t == FieldType::Timestamp;
}

} // namespace

// ===========================================================================
// Filter and sort

bool FiltraPelaCelula(QTableView *grade) {
  ClientDataSet *ds = DataSetDaGrade(grade);
  if (!ds) {
    dlg().ShowMessage(QStringLiteral("Nenhum DataSet definido para esta grade!"));
    return false;
  }
  // A record kept being typed is not left for a filter: the list waits.
  if (ds->KeepsEdit())
    return false;
  bool aplicado = false;
  // An immediately run lambda lets each early return still reach the colour update below.
  [&] {
    Field *f = CampoSelecionado(grade);
    if (!ds->Active() || ds->IsEmpty() || !f) {
      dlg().ShowMessage(QStringLiteral("Tabela vazia!"));
      return;
    }
    if (f->IsNull()) {
      dlg().ShowMessage(QStringLiteral("Campo nulo não é válido para composição do critério de filtro!"));
      return;
    }
    QString valor = f->AsString();
    if (!dlg().InputQuery(QStringLiteral("Pesquisa de ") + f->DisplayName(),
                          QStringLiteral("Informe conteúdo para: ") + f->DisplayName(), valor))
      return;
    const FieldType t = f->DataType();
    QString expressao;
    // Text and dated values are quoted; a typed O'Neil becomes NOME='O''Neil'. Time is absent here
    // and not numeric, so a Time column falls to the 'not applicable' message.
    if (ehTexto(t) || t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Timestamp) {
      // Inner quotes doubled: the typed text stays one literal.
      expressao = f->FieldName() + u'=' + u'\'' + QString(valor).replace(u'\'', QStringLiteral("''")) + u'\'';
    } else if (ehNumerico(t)) {
      double numero = 0;
      // Only the parse result's success is used: the expression keeps the trimmed typed text, so "
      // 42 " becomes CODIGO=42.
      if (!StrToFloat(valor.trimmed(), &numero)) {
        dlg().ShowMessage(QStringLiteral("Valor inválido para o campo ") + f->DisplayName() + u'!');
        return;
      }
      expressao = f->FieldName() + u'=' + valor.trimmed();
    } else {
      dlg().ShowMessage(QStringLiteral("Filtro não aplicável a esta coluna!"));
      return;
    }
    // A filter the dataset rejects raises EDatabaseError: the message is shown and aplicado stays
    // false.
    try {
      ds->setFilter(expressao);
      ds->setFiltered(true);
      aplicado = true;
    } catch (const EDatabaseError &e) {
      dlg().ShowMessage(e.message());
    }
  }();
  // The colour follows Filtered() rather than aplicado, so when a new filter fails a filter still
  // in force keeps the grid grey.
  DefineCorDaGrade(grade, ds->Filtered() ? CorDaGradeFiltrada() : CorDaJanela());
  return aplicado;
}

// False with no dataset or while an edit is kept; the filter text is cleared only when filtered,
// but Filtered is switched off in every case with a dataset.
bool DesfazFiltro(QTableView *grade) {
  ClientDataSet *ds = DataSetDaGrade(grade);
  if (ds && ds->KeepsEdit())
    return false;
  if (ds) {
    if (ds->Filtered())
      ds->setFilter(QString());
    ds->setFiltered(false);
  }
  if (grade)
    DefineCorDaGrade(grade, CorDaJanela());
  return ds != nullptr;
}

void ClassificaColuna(QTableView *grade, int coluna, bool somenteAscendente) {
  ClientDataSet *ds = DataSetDaGrade(grade);
  if (!ds) {
    dlg().ShowMessage(QStringLiteral("DataSet não atribuído!"));
    return;
  }
  // A record kept being typed is not left for a new order: the list waits.
  if (ds->KeepsEdit())
    return;
  // Repeats until the dataset reports no disable left, undoing any nesting of DisableControls
  // before the sort.
  while (ds->ControlsDisabled())
    ds->EnableControls();
  DataSetModel *m = ModeloDaGrade(grade);
  // m is not null here, since ds was obtained through it.
  Field *f = coluna < 0 ? CampoSelecionado(grade) : m->fieldAt(coluna);
  if (!f || !ds->Active())
    return;
  WaitCursor ampulheta;
  const QString nome = f->FieldName();
  const bool eraCorrente = ds->IndexName().compare(nome, Qt::CaseInsensitive) == 0;
  const IndexDef *existente = nullptr;
  // Index names are matched without case; when several match, the last one is kept.
  for (const IndexDef &d : ds->IndexDefs())
    if (d.name.compare(nome, Qt::CaseInsensitive) == 0)
      existente = &d;
  bool descendente = false;
  // Asking again toggles direction: an existing ascending index makes the new one descending and
  // the reverse; a new index, or somenteAscendente, is ascending.
  if (existente && !somenteAscendente)
    descendente = !(existente->options & int(IndexOption::Descending));
  QString alvo = nome;
  // The index is rebuilt only when none exists or it is the current one; an existing index that is
  // not current is just selected with its old direction. First click on NOME creates it ascending,
  // the second rebuilds it descending, the third ascending again.
  if (!existente || eraCorrente) {
    bool apagado = false;
    try {
      if (existente) {
        ds->DeleteIndex(nome);
        apagado = true;
      }
      ds->AddIndex(nome, nome, descendente ? int(IndexOption::Descending) : 0);
    } catch (const EDatabaseError &) {
      // If the delete succeeded and the add failed, the column's index is gone, so the target
      // becomes DEFAULT_ORDER; if only the add failed, selecting the missing name fails below and
      // falls back the same way.
      logDropped("índice da coluna ordenada");
      if (apagado)
        alvo = QStringLiteral("DEFAULT_ORDER");
    }
  }
  try {
    ds->setIndexName(alvo);
  } catch (const EDatabaseError &) {
    logDropped("ordem pela coluna; volta à ordem de origem");
    try {
      ds->setIndexName(QStringLiteral("DEFAULT_ORDER"));
    } catch (const EDatabaseError &) {
      logDropped("ordem de origem");
    }
  }
}

// ===========================================================================
// Count and sum

void ContaRegistros(ClientDataSet *ds) {
  // Does nothing without a dataset, when it is closed or when it has no rows.
  if (!ds || !ds->Active() || ds->IsEmpty())
    return;
  WaitCursor ampulheta;
  ControlesDesabilitados controles(ds);
  // The whole result is already in memory: the count needs no fetch.
  dlg().ShowMessage(QStringLiteral("Quantidade atual de registros: ") + QString::number(ds->RecordCount()));
}

namespace {

// value / 10^escala, exact: sums of money stay to the cent whatever the count.
class SomaDecimal {
 public:
  // Scale cap: values with more decimals are rounded down to 12.
  static constexpr int EscalaMaxima = 12;

  // Nulls add nothing; Integer and LargeInt values enter exactly at scale 0.
  void soma(const QVariant &v, FieldType t) {
    if (v.isNull())
      return;
    if (t == FieldType::Integer || t == FieldType::LargeInt) {
      adiciona(__int128(v.toLongLong()), 0);
      return;
    }
    // The value's 15-digit decimal form, as the program shows numbers.
    const QString s = QString::number(v.toDouble(), 'g', 15);
    __int128 mantissa = 0;
    int escala = 0, expoente = 0;
    bool negativo = false, fracao = false;
    int i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
      negativo = s[i++] == u'-';
    for (; i < s.size(); ++i) {
      const QChar c = s[i];
      if (c.isDigit()) {
        mantissa = mantissa * 10 + (c.unicode() - u'0');
        if (fracao)
          ++escala;
      } else if (c == u'.') {
        fracao = true;
      } else if (c == u'e' || c == u'E') {
        expoente = s.mid(i + 1).toInt();
        break;
      }
    }
    escala -= expoente;
    while (escala < 0) {
      mantissa *= 10;
      ++escala;
    }
    // Each step drops one digit and rounds on it: 1e-13 has mantissa 1 at scale 13, the dropped 1
    // rounds down, leaving 0 at scale 12.
    while (escala > EscalaMaxima) { // beyond the 12th decimal nothing shows
      const int resto = int(mantissa % 10);
      mantissa /= 10;
      if (resto >= 5)
        ++mantissa;
      --escala;
    }
    adiciona(negativo ? -mantissa : mantissa, escala);
  }

  // "#,##0.##": thousands ".", up to two decimals ",", halves away from zero.
  QString formata() const {
    __int128 v = valor_;
    int e = escala_;
    const bool negativo = v < 0;
    if (negativo)
      v = -v;
    // Beyond two decimals the magnitude is divided by 10^(e-2) and rounded half up: 123.456 is
    // 123456 at scale 3, divisor 10, remainder 6, so 12346, printed "123,46".
    if (e > 2) {
      __int128 divisor = 1;
      for (int k = 2; k < e; ++k)
        divisor *= 10;
      const __int128 resto = v % divisor;
      v /= divisor;
      if (resto * 2 >= divisor)
        ++v;
      e = 2;
    }
    // Fewer decimals are widened to cents: 5 at scale 0 becomes 500.
    while (e < 2) {
      v *= 10;
      ++e;
    }
    const __int128 inteiro = v / 100;
    const int centavos = int(v % 100);
    QString digitos;
    __int128 n = inteiro;
    do {
      digitos.prepend(QChar(u'0' + int(n % 10)));
      n /= 10;
    } while (n > 0);
    QString agrupado;
    for (int k = 0; k < digitos.size(); ++k) {
      // A dot goes before each digit whose remaining count is a multiple of three: "1234567"
      // becomes "1.234.567".
      if (k > 0 && (digitos.size() - k) % 3 == 0)
        agrupado += u'.';
      agrupado += digitos[k];
    }
    QString fr;
    if (centavos != 0) {
      fr = QStringLiteral("%1").arg(centavos, 2, 10, QLatin1Char('0'));
      // One trailing zero is dropped: 50 cents prints ",5", 5 cents ",05", and 0 cents prints
      // nothing.
      if (fr.endsWith(u'0'))
        fr.chop(1);
      fr.prepend(u',');
    }
    // A negative total that rounds to zero, such as -0.004, prints "0" rather than "-0".
    const bool zero = inteiro == 0 && centavos == 0;
    return (negativo && !zero ? QStringLiteral("-") : QString()) + agrupado + fr;
  }

 private:
  // Whichever side has the smaller scale is widened first: 15.0 (150, scale 1) plus 0.25 (25,
  // scale 2) becomes 1500 + 25 = 1525 at scale 2, i.e. 15.25.
  void adiciona(__int128 m, int escala) {
    while (escala_ < escala) {
      valor_ *= 10;
      ++escala_;
    }
    while (escala < escala_) {
      m *= 10;
      ++escala;
    }
    valor_ += m;
  }
  __int128 valor_ = 0;
  int escala_ = 0;
};

} // namespace

// Reads the value at field index fi for each row index from 0 to RecordCount - 1; when soma is
// null only the numeric check is returned.
bool SomaExataDoCampo(ClientDataSet *ds, Field *campo, QString *soma) {
  if (!ds || !campo || !ehNumerico(campo->DataType()))
    return false;
  // Rounding to two decimals must see the exact total, not a chain of cuts:
  // the accumulator keeps every decimal and rounds once in formata().
  SomaDecimal total;
  const int n = ds->RecordCount();
  const int fi = campo->Index();
  for (int r = 0; r < n; ++r)
    total.soma(ds->ValueAt(r, fi), campo->DataType());
  if (soma)
    *soma = total.formata();
  return true;
}

void SomaColuna(QTableView *grade) {
  ClientDataSet *ds = DataSetDaGrade(grade);
  if (!ds || !ds->Active() || ds->IsEmpty())
    return;
  // The field the selected column shows, whatever hidden fields precede it.
  Field *f = CampoSelecionado(grade);
  if (!f)
    return;
  QString soma;
  bool numerico = false;
  {
    WaitCursor ampulheta;
    ControlesDesabilitados controles(ds);
    numerico = SomaExataDoCampo(ds, f, &soma);
  }
  if (numerico)
    dlg().ShowMessage(QStringLiteral("Soma do campo ") + f->DisplayName() + QStringLiteral(" é :") + u'\n' + soma);
  else
    dlg().ShowMessage(QStringLiteral("Aplicável somente a campos númericos"));
}

// ===========================================================================
// Dates set to null

namespace {

// The default button is No, and only mrYes counts as consent.
bool confirmaAnulacao() {
  return dlg().MessageBox(QStringLiteral("Confirma anulação deste campo Data?"),
                          QStringLiteral("Anulação de Campo Data"), mbYes | mbNo, MsgIcon::Warning, mbNo) == mrYes;
}

} // namespace

// True only when this call put the dataset into Edit; inside an edit or insert already open the
// field is still cleared but false is returned. No post happens here.
bool AnulaDataNaGrade(QTableView *grade) {
  ClientDataSet *ds = DataSetDaGrade(grade);
  Field *f = CampoSelecionado(grade);
  if (!ds || !f || !ds->Active())
    return false;
  if (!ehData(f->DataType())) {
    dlg().ShowMessage(QStringLiteral("Coluna atual não é do tipo Data!"));
    return false;
  }
  if (!confirmaAnulacao())
    return false;
  bool editou = false;
  try {
    if (ds->State() != DataSetState::Edit && ds->State() != DataSetState::Insert) {
      ds->Edit();
      editou = true;
    }
    f->Clear();
    return editou;
  } catch (const std::exception &) {
    logDropped("anulação da data na grade");
    return false;
  }
}

// A missing or already null field returns false without asking.
bool AnulaDataNoDBEdit(Field *campo) {
  try {
    if (!campo || campo->IsNull())
      return false;
    if (!confirmaAnulacao())
      return false;
    ClientDataSet *ds = campo->DataSet();
    // Only a browsing dataset is edited here, so the clear is the only change the next post
    // carries.
    if (ds->State() != DataSetState::Browse) {
      // Clearing inside someone else's edit would mix two changes in one post.
      dlg().ShowMessage(QStringLiteral("Registro em edição!") + u'\n' +
                        QStringLiteral("Salve ou cancele as alterações antes de anular este campo Data."));
      return false;
    }
    ds->Edit();
    campo->Clear();
    return true;
  } catch (const std::exception &) {
    logDropped("anulação da data no campo");
    return false;
  }
}

void ColoreDBEditsSomenteLeitura(QWidget *formulario) {
  if (!formulario)
    return;
  const QColor prata(192, 192, 192);
  const QColor janela = CorDaJanela();
  auto pinta = [&](QWidget *w, bool somenteLeitura) {
    QPalette p = w->palette();
    // Disabled edits get silver as well as read-only ones.
    p.setColor(QPalette::Base, somenteLeitura || !w->isEnabled() ? prata : janela);
    w->setPalette(p);
  };
  for (QLineEdit *e : formulario->findChildren<QLineEdit *>()) {
    // The line edits inside spin boxes and combo boxes follow their owner.
    if (qobject_cast<QAbstractSpinBox *>(e->parentWidget()) || qobject_cast<QComboBox *>(e->parentWidget()))
      continue;
    pinta(e, e->isReadOnly());
  }
  for (QAbstractSpinBox *e : formulario->findChildren<QAbstractSpinBox *>())
    pinta(e, e->isReadOnly());
  for (QPlainTextEdit *e : formulario->findChildren<QPlainTextEdit *>())
    pinta(e, e->isReadOnly());
  for (QTextEdit *e : formulario->findChildren<QTextEdit *>())
    pinta(e, e->isReadOnly());
}

// ===========================================================================
// Column letters

QString LetraDaColuna(int coluna) {
  // Two letters past 26: 27 gives (26/26 - 1) = A and 26 % 26 = A, "AA"; 52 gives "AZ"; 256 gives
  // 255/26 = 9, 'I', and 255 % 26 = 21, 'V', "IV".
  if (coluna < 1 || coluna > 256)
    throw ERotinaErro(QStringLiteral("Coluna deve estar entre 1 e 256"));
  if (coluna <= 26)
    return QString(QChar(u'A' + coluna - 1));
  return QString(QChar(u'A' + (coluna - 1) / 26 - 1)) + QChar(u'A' + (coluna - 1) % 26);
}

QString NomeDaColunaExcel(int coluna) { return LetraDaColuna(coluna); }

// ===========================================================================
// The pop-up menu

bool RecusaExclusao(QEvent *evento) {
  if (evento->type() != QEvent::KeyPress)
    return false;
  auto *k = static_cast<QKeyEvent *>(evento);
  // The keypad flag is masked so the keypad's Delete counts too; Shift or Alt with Delete passes
  // through.
  const auto mods = k->modifiers() & ~Qt::KeypadModifier;
  if (k->key() != Qt::Key_Delete || (mods != Qt::NoModifier && mods != Qt::ControlModifier))
    return false;
  dlg().ShowMessage(QStringLiteral("Exclusão não permitida com esse recurso!"));
  return true;
}

// Joined as plain text, so the folder name follows PastaAplicativo directly.
QString PastaDeConsultasSalvas() { return PastaAplicativo + QStringLiteral("Consultas_Salvas"); }

void DesativaFiltroDaGrade(const MenuDaGrade &m, QTableView *grade) {
  // While an edit is kept the menu's enabled states are left as they are too.
  if (ClientDataSet *ds = DataSetDaGrade(grade); ds && ds->KeepsEdit())
    return; // the filter stays while a record is kept being typed
  DesfazFiltro(grade);
  m.Filtro->setEnabled(true);
  m.DesativarFiltro->setEnabled(false);
  DefineCorDaGrade(grade, CorDaJanela());
}

MenuDaGrade AnexaFerramentasDaGrade(QTableView *grade, const OpcoesMenuDaGrade &opcoes) {
  MenuDaGrade m;
  m.menu = new QMenu(grade);
  m.menu->setObjectName(QStringLiteral("PopupGrade"));
  // Each action carries an object name, so it can be found with findChild by that name.
  auto item = [&](const QString &nome, const QString &texto) {
    QAction *a = m.menu->addAction(texto);
    a->setObjectName(nome);
    return a;
  };
  m.Filtro = item(QStringLiteral("Filtar1"), QStringLiteral("&Filtro"));
  m.DesativarFiltro = item(QStringLiteral("Desfazerfiltro1"), QStringLiteral("&Desativar filtro"));
  m.DesativarFiltro->setEnabled(false);
  m.menu->addSeparator();
  m.Classificar = item(QStringLiteral("ClassificarColuna"), QStringLiteral("Classificar coluna atual"));
  m.menu->addSeparator();
  m.Contar = item(QStringLiteral("Contar"), QStringLiteral("Contar linhas da planilha"));
  m.Somar = item(QStringLiteral("Somarquantidadesvalores1"), QStringLiteral("Somar quantidades/valores"));
  m.menu->addSeparator();
  if (opcoes.exibirComoTexto)
    m.ExibirComoTexto = item(QStringLiteral("Exibiremlinhas1"), QStringLiteral("Exibir como texto"));
  m.Exportar = item(QStringLiteral("ExportarparaarquivoCSVExcel1"), QStringLiteral("Exportar para arquivo .CSV/Excel"));
  if (opcoes.anularData)
    m.AnularData = item(QStringLiteral("AnularCampoData1"), QStringLiteral("Anular Campo Data"));

  QAction *filtro = m.Filtro, *desativar = m.DesativarFiltro;
  // A successful filter swaps which of the two actions is enabled; the grey here replaces the
  // colour FiltraPelaCelula set, and a failure always paints the window colour.
  QObject::connect(filtro, &QAction::triggered, grade, [grade, filtro, desativar] {
    if (FiltraPelaCelula(grade)) {
      filtro->setEnabled(false);
      desativar->setEnabled(true);
      DefineCorDaGrade(grade, CorCinzaClaro.isValid() ? CorCinzaClaro : CorDaGradeFiltrada());
    } else {
      DefineCorDaGrade(grade, CorDaJanela());
    }
  });
  // m is captured by value; it only holds pointers to the menu and its actions.
  QObject::connect(desativar, &QAction::triggered, grade, [grade, m] { DesativaFiltroDaGrade(m, grade); });
  QObject::connect(m.Classificar, &QAction::triggered, grade, [grade] { ClassificaColuna(grade, -1, false); });
  QObject::connect(m.Contar, &QAction::triggered, grade, [grade] { ContaRegistros(DataSetDaGrade(grade)); });
  QObject::connect(m.Somar, &QAction::triggered, grade, [grade] { SomaColuna(grade); });
  if (m.ExibirComoTexto) {
    // The std::function is copied into the lambda, so nothing depends on opcoes after this
    // returns.
    auto f = opcoes.exibirComoTexto;
    QObject::connect(m.ExibirComoTexto, &QAction::triggered, grade, [grade, f] { f(grade); });
  }
  auto exportar = opcoes.exportar;
  QObject::connect(m.Exportar, &QAction::triggered, grade, [grade, exportar] {
    if (exportar) {
      exportar(grade);
      return;
    }
    ClientDataSet *ds = DataSetDaGrade(grade);
    if (!ds)
      return;
    // The folder is created when missing; the suffix decides the format, csv in any case, and any
    // other name goes to the workbook export.
    const QString pasta = PastaDeConsultasSalvas();
    QDir().mkpath(pasta);
    const QString nome = dlg().SaveFileName(QStringLiteral("Exportar para arquivo .CSV/Excel"), pasta,
                                            QStringLiteral("Planilha (*.xlsx);;Arquivo CSV (*.csv)"));
    if (nome.isEmpty())
      return;
    try {
      if (QFileInfo(nome).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        ExportaDataSetParaCSV(ds, nome, grade->window());
      else
        ExportaParaExcelComCancelamento(ds, nome, grade->window()->findChild<StatusLine *>());
    } catch (const ERotinaErro &e) {
      dlg().ShowMessage(e.message());
    }
  });
  if (m.AnularData)
    QObject::connect(m.AnularData, &QAction::triggered, grade, [grade] { AnulaDataNaGrade(grade); });

  grade->setContextMenuPolicy(Qt::CustomContextMenu);
  QMenu *menu = m.menu;
  // For a scroll area the requested position is in viewport coordinates, hence the mapping from
  // the viewport; the menu is the connection's context, so it ends with the menu.
  QObject::connect(grade, &QWidget::customContextMenuRequested, menu,
                   [grade, menu](const QPoint &p) { menu->popup(grade->viewport()->mapToGlobal(p)); });
  return m;
}

void ClassificaGradeSomenteLeitura(const MenuDaGrade &m, QTableView *grade) {
  // Every connection of the action is dropped, including the one AnexaFerramentasDaGrade made, so
  // only the read-only version runs.
  QObject::disconnect(m.Classificar, nullptr, nullptr, nullptr);
  QObject::connect(m.Classificar, &QAction::triggered, grade, [grade] {
    DataSetModel *modelo = ModeloDaGrade(grade);
    if (modelo)
      modelo->setReadOnly(false);
    ClassificaColuna(grade, -1, false);
    // The model is set read-only afterwards, whatever its state was before the sort.
    if (modelo)
      modelo->setReadOnly(true);
  });
}

QAction *AcrescentaDadosCadastraisDoUsuario(const MenuDaGrade &m, QTableView *grade) {
  // Parented to the menu, inserted before Exportar with a separator between them.
  auto *a = new QAction(QStringLiteral("Exibir dados  cadastrais do usuário"), m.menu);
  a->setObjectName(QStringLiteral("Exibirdadoscadastraisdousurio1"));
  m.menu->insertAction(m.Exportar, a);
  m.menu->insertSeparator(m.Exportar);
  QObject::connect(a, &QAction::triggered, grade, [grade] {
    ClientDataSet *ds = DataSetDaGrade(grade);
    // Needs the data module dm and a dataset with rows; an empty answer shows nothing.
    if (!dm || !ds || !ds->Active() || ds->IsEmpty())
      return;
    const QString dados = dm->RetornaDadosCadastraisPorIE(ds);
    if (!dados.isEmpty())
      dlg().ShowMessage(dados);
  });
  return a;
}
