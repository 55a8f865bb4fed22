// Exports of a dataset: workbook (.xlsx), ";" text and CSV. Files are written
// whole to a temporary name and renamed, so a failed export never leaves a
// half file where a good one was; people's files are UTF-8 with a byte-order
// mark so that spreadsheets read the accents right.
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Formats.h"
#include "platform/office/SemicolonWriter.h"
#include "platform/office/WorkbookWriter.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QWidget>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

// Pending window messages run this often during long exports (per record
// would cost more than the export itself).
constexpr qint64 IntervaloDeMensagensMs = 40;

class Progresso {
 public:
  Progresso(QLabel *linha, int total) : linha_(linha), total_(total) { relogio_.start(); }
  ~Progresso() {
    if (linha_)
      MostraMensagem(linha_, QString());
  }
  // Lets the window breathe and shows how far the export went.
  void passo(int feitos) {
    if (relogio_.elapsed() < IntervaloDeMensagensMs)
      return;
    relogio_.restart();
    if (linha_)
      MostraMensagem(linha_,
                     QStringLiteral("Exportando registro %1 de %2. Tecle Esc para cancelar.").arg(feitos).arg(total_));
    else
      QCoreApplication::processEvents();
  }

 private:
  QLabel *linha_;
  int total_;
  QElapsedTimer relogio_;
};

// The dataset's position and state around an export.
class PosicaoGuardada {
 public:
  explicit PosicaoGuardada(ClientDataSet *ds) : ds_(ds) {
    estavaAberto_ = ds_->Active();
    if (!estavaAberto_)
      ds_->Open();
    else if (!ds_->KeepsEdit())
      ds_->CheckBrowseMode(); // a record kept being typed stays: the stored rows are written
    marca_ = ds_->IsEmpty() ? -1 : ds_->GetBookmark();
    ds_->DisableControls();
  }
  ~PosicaoGuardada() {
    ds_->EnableControls();
    try {
      if (!estavaAberto_)
        ds_->Close();
      else if (marca_ >= 0 && ds_->GetBookmark() != marca_ && ds_->BookmarkValid(marca_))
        ds_->GotoBookmark(marca_);
    } catch (const std::exception &) {
      logDropped("posição da grade depois da exportação");
    }
  }

 private:
  ClientDataSet *ds_;
  bool estavaAberto_ = true;
  Bookmark marca_ = -1;
};

// An export's lines, written to a temporary file that replaces the target
// only when the export ends.
class Saida {
 public:
  explicit Saida(const QString &arquivo) : arquivo_(arquivo) {
    if (!arquivo_.open(QIODevice::WriteOnly) || arquivo_.write("\xEF\xBB\xBF", 3) != 3)
      falha();
    linhas_ = std::make_unique<SemicolonWriter>(&arquivo_);
  }
  SemicolonWriter &linhas() { return *linhas_; }
  void conclui() {
    const bool gravou = linhas_->flush();
    const QString erro = linhas_->errorString();
    linhas_.reset();
    if (!gravou || !arquivo_.commit())
      falha(erro);
  }

 private:
  [[noreturn]] void falha(const QString &erro = QString()) {
    throw ERotinaErro(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo_.fileName() +
                      QStringLiteral(": ") + (erro.isEmpty() ? arquivo_.errorString() : erro));
  }
  QSaveFile arquivo_;
  std::unique_ptr<SemicolonWriter> linhas_; // goes before the file it writes to
};

// The display text of a column's values, as Field::TextOf(v, true) gives it,
// with the usual formats done directly: a long export would spend most of its
// time parsing the same format for every cell. Each shortcut is checked
// against the general formatter on the first rows and dropped on a mismatch.
class FormatadorDeColuna {
 public:
  FormatadorDeColuna(Field *f, ClientDataSet *ds) : f_(f) {
    const FieldType t = f->DataType();
    const QString &fmt = f->DisplayFormat;
    if ((t == FieldType::String || t == FieldType::WideString) && f->EditMask.isEmpty())
      modo_ = Texto;
    else if (t == FieldType::Memo)
      modo_ = Texto;
    else if ((t == FieldType::String || t == FieldType::WideString) && compilaMascara(f->EditMask))
      modo_ = Mascara;
    else if ((t == FieldType::Integer || t == FieldType::LargeInt) && fmt.isEmpty())
      modo_ = Inteiro;
    else if ((t == FieldType::Integer || t == FieldType::LargeInt) && fmt == QLatin1String("#,##0"))
      modo_ = InteiroMilhar;
    else if (t == FieldType::Date && fmt.compare(QLatin1String("dd/mm/yyyy"), Qt::CaseInsensitive) == 0)
      modo_ = Data;
    else if ((t == FieldType::DateTime || t == FieldType::Timestamp) &&
             fmt.compare(QLatin1String("dd/mm/yyyy hh:mm:ss"), Qt::CaseInsensitive) == 0)
      modo_ = DataHora;
    if (modo_ == Geral)
      return;
    const int n = std::min(ds->RecordCount(), 256);
    for (int r = 0; r < n; ++r) {
      const QVariant v = ds->ValueAt(r, f->Index());
      if (texto(v) != f->TextOf(v, true)) {
        modo_ = Geral;
        return;
      }
    }
  }

  QString texto(const QVariant &v) const {
    if (v.isNull())
      return QString();
    switch (modo_) {
    case Texto:
      return v.toString();
    case Inteiro:
      return QString::number(v.toLongLong());
    case InteiroMilhar:
      return milhar(v.toLongLong());
    case Data: {
      const QDate d = v.toDate();
      return d.isValid() ? data(d) : f_->TextOf(v, true);
    }
    case DataHora: {
      const QDateTime dt = v.toDateTime();
      if (!dt.isValid())
        return f_->TextOf(v, true);
      const QTime h = dt.time();
      QString r = data(dt.date());
      r += u' ';
      doisDigitos(r, h.hour());
      r += u':';
      doisDigitos(r, h.minute());
      r += u':';
      doisDigitos(r, h.second());
      return r;
    }
    case Mascara: {
      const QString s = v.toString();
      // A ";" in a slot goes through the mask's own rules.
      if (s.size() != vagas_ || s.contains(u';'))
        return FormatMaskText(f_->EditMask, s);
      QString r;
      r.reserve(itens_.size());
      int k = 0;
      for (QChar c : itens_)
        r += c.isNull() ? s[k++] : c;
      return r;
    }
    case Geral:
      break;
    }
    return f_->TextOf(v, true);
  }

 private:
  enum Modo { Geral, Texto, Inteiro, InteiroMilhar, Data, DataHora, Mascara };

  static void doisDigitos(QString &r, int n) {
    r += QChar(u'0' + n / 10);
    r += QChar(u'0' + n % 10);
  }
  static QString data(const QDate &d) {
    QString r;
    r.reserve(19);
    doisDigitos(r, d.day());
    r += u'/';
    doisDigitos(r, d.month());
    r += u'/';
    const int a = d.year();
    if (a < 1000 || a > 9999)
      return d.toString(QStringLiteral("dd/MM/yyyy"));
    doisDigitos(r, a / 100);
    doisDigitos(r, a % 100);
    return r;
  }
  static QString milhar(qint64 v) {
    const QString digitos = QString::number(v < 0 ? -(v + 1) + 1ULL : quint64(v));
    QString r;
    r.reserve(digitos.size() + digitos.size() / 3 + 1);
    if (v < 0)
      r += u'-';
    for (int k = 0; k < digitos.size(); ++k) {
      if (k > 0 && (digitos.size() - k) % 3 == 0)
        r += u'.';
      r += digitos[k];
    }
    return r;
  }
  // Plain masks only: slots and literals, stored without literals.
  bool compilaMascara(const QString &editMask) {
    const EditMaskParts p = ParseEditMask(editMask);
    if (p.keepLiterals || p.mask.isEmpty())
      return false;
    for (QChar c : p.mask) {
      if (c == u'\\' || c == u'<' || c == u'>')
        return false;
      if (c == u'!')
        continue;
      if (QStringLiteral("09LlAaCc#").contains(c)) {
        itens_ << QChar();
        ++vagas_;
      } else {
        itens_ << c;
      }
    }
    return vagas_ > 0;
  }

  Field *f_;
  Modo modo_ = Geral;
  QVector<QChar> itens_;
  int vagas_ = 0;
};

// A text without the blanks at its end: a fixed-width column (an IE of 13
// digits in a CHAR(14)) comes padded, and the padding is not the value's.
QString semBrancosNoFim(QString t) {
  qsizetype fim = t.size();
  while (fim > 0 && t[fim - 1] == u' ')
    --fim;
  t.truncate(fim);
  return t;
}

std::vector<Field *> camposVisiveis(ClientDataSet *ds, const QString &excluido = QString()) {
  std::vector<Field *> campos;
  for (Field *f : ds->Fields())
    if (f->Visible && (excluido.isEmpty() || f->FieldName().compare(excluido, Qt::CaseInsensitive) != 0))
      campos.push_back(f);
  return campos;
}

// --- workbook ------------------------------------------------------------------------

// Header of display names in bold, then one row per record: numbers that are
// not 32-bit integers as numbers ("#0.######"), dates and times as such,
// everything else as text (codes with leading zeros included). The file
// replaces `arquivo` whole, also when the user stops it; a sheet too small
// for the records raises ERotinaErro.
void gravaPlanilha(const QString &arquivo, ClientDataSet *ds, const QString &excluido, bool cancelavel,
                   QLabel *linhaDeStatus) {
  WorkbookWriter planilha;
  QString erro;
  if (!planilha.open(arquivo, &erro))
    throw ERotinaErro(erro);
  const std::vector<Field *> campos = camposVisiveis(ds, excluido);
  QStringList titulos;
  for (Field *f : campos)
    titulos << f->DisplayName();
  planilha.setHeader(titulos);

  const int n = ds->RecordCount();
  Progresso progresso(linhaDeStatus, n);
  ExportProgress passos;
  passos.every = cancelavel ? 1 : 1024;
  passos.progress = [&progresso](qint64 feitos) { progresso.passo(int(feitos)); };
  // Stopped only by an Esc pressed on the form in front while it runs.
  std::optional<KeyState::Job> teclas;
  if (cancelavel)
    teclas.emplace(QApplication::activeWindow());
  if (cancelavel)
    passos.cancelRequested = [] {
      return CancelamentoPedido(QStringLiteral("Tarefa interrompida"), nullptr);
    };
  planilha.setProgress(passos);

  for (int r = 0; r < n; ++r) {
    for (size_t c = 0; c < campos.size(); ++c) {
      Field *f = campos[c];
      const QVariant v = ds->ValueAt(r, f->Index());
      if (v.isNull())
        continue;
      const int col = int(c);
      switch (f->DataType()) {
      case FieldType::LargeInt:
        planilha.writeNumber(col, double(v.toLongLong()));
        break;
      case FieldType::Float:
      case FieldType::Decimal: {
        const double d = std::round(v.toDouble() * 1e6) / 1e6;
        planilha.writeNumber(col, std::isfinite(d) ? d : v.toDouble());
        break;
      }
      case FieldType::Date:
        planilha.writeDate(col, v.toDate());
        break;
      case FieldType::Time:
        planilha.writeTime(col, v.toTime());
        break;
      case FieldType::DateTime:
      case FieldType::Timestamp:
        planilha.writeDateTime(col, v.toDateTime());
        break;
      case FieldType::String:
      case FieldType::WideString:
        planilha.writeText(col, semBrancosNoFim(f->TextOf(v, false)));
        break;
      default:
        planilha.writeText(col, f->TextOf(v, false));
        break;
      }
    }
    if (!planilha.endRow())
      break; // stopped by the user, or the sheet is full (close says so)
  }
  if (!planilha.close(&erro))
    throw ERotinaErro(erro);
}

// --- ";" text and CSV ------------------------------------------------------------------

// The value of a field in the ";" text: texts trimmed, numbers plain, nulls
// of texts and numbers as '' and 0, other nulls empty.
QString textoDoCampo(Field *f, const QVariant &v) {
  const FieldType tipo = f->DataType();
  if (v.isNull()) {
    if (tipo == FieldType::String || tipo == FieldType::WideString || tipo == FieldType::Memo)
      return QStringLiteral("''");
    if (tipo == FieldType::Integer || tipo == FieldType::Float || tipo == FieldType::Decimal)
      return QStringLiteral("0");
    return QString();
  }
  switch (tipo) {
  case FieldType::String:
  case FieldType::WideString:
    return v.toString().trimmed();
  case FieldType::Integer:
    return QString::number(v.toLongLong());
  case FieldType::Float:
  case FieldType::Decimal:
    return FormatFloat(QStringLiteral("0.00#"), v.toDouble());
  case FieldType::Date:
    return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
  case FieldType::DateTime:
    return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy - hh:mm:ss"));
  default:
    return SemicolonWriter::quoted(f->TextOf(v, false).trimmed());
  }
}

void escreveTitulos(SemicolonWriter &linhas, const std::vector<Field *> &campos) {
  for (Field *f : campos)
    linhas.addField(f->DisplayName());
  linhas.endLine();
}

QString nomeXlsx(const QString &arquivo) {
  if (arquivo.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
    return arquivo + u'x';
  return arquivo;
}

} // namespace

void ExportaParaExcel(ClientDataSet *ds) {
  if (!ds)
    return;
  const QString arquivo = QDir(QDir::tempPath())
                              .filePath(QStringLiteral("Planilha_") +
                                        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmsszzz")) +
                                        QStringLiteral(".xlsx"));
  {
    WaitCursor ampulheta;
    PosicaoGuardada posicao(ds);
    gravaPlanilha(arquivo, ds, QString(), false, nullptr);
  }
  if (!Shell::instance().open(arquivo))
    throw ERotinaErro(QStringLiteral("Não foi possível abrir a planilha ") + arquivo);
}

QString ExportaParaExcelComCancelamento(ClientDataSet *ds, const QString &arquivo, QLabel *linhaDeStatus) {
  if (!ds)
    return QString();
  const QString destino = nomeXlsx(arquivo);
  WaitCursor ampulheta;
  PosicaoGuardada posicao(ds);
  gravaPlanilha(destino, ds, QStringLiteral("ID_AF"), true, linhaDeStatus);
  return destino;
}

void ExportaParaArquivoTexto(ClientDataSet *ds, const QString &arquivo) {
  if (!ds)
    return;
  WaitCursor ampulheta;
  try {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    PosicaoGuardada posicao(ds);
    const std::vector<Field *> campos = camposVisiveis(ds);
    Saida saida(arquivo);
    SemicolonWriter &linhas = saida.linhas();
    escreveTitulos(linhas, campos);
    const int n = ds->RecordCount();
    for (int r = 0; r < n; ++r) {
      for (Field *f : campos)
        linhas.addField(textoDoCampo(f, ds->ValueAt(r, f->Index())));
      linhas.endLine();
    }
    saida.conclui();
  } catch (const std::exception &) {
    dlg().ShowMessage(QStringLiteral("Ocorreu um erro na exportação!"));
  }
}

bool ExportaDataSetParaCSV(ClientDataSet *ds, const QString &arquivo, QWidget *dono, QLabel *linhaDeStatus,
                           bool dizConclusao) {
  if (!ds)
    return false;
  if (!linhaDeStatus && dono)
    linhaDeStatus = dono->findChild<StatusLine *>();
  const KeyState::Job teclas(dono);
  bool cancelado = false;
  try {
    Saida saida(arquivo);
    {
      PosicaoGuardada posicao(ds);
      const std::vector<Field *> campos = camposVisiveis(ds);
      SemicolonWriter &linhas = saida.linhas();
      escreveTitulos(linhas, campos);
      std::vector<FormatadorDeColuna> formatos;
      std::vector<char> texto(campos.size());
      for (size_t c = 0; c < campos.size(); ++c) {
        formatos.emplace_back(campos[c], ds);
        texto[c] = campos[c]->DataType() == FieldType::String || campos[c]->DataType() == FieldType::WideString;
      }
      const int n = ds->RecordCount();
      Progresso progresso(linhaDeStatus, n);
      for (int r = 0; r < n && !cancelado; ++r) {
        for (size_t c = 0; c < campos.size(); ++c) {
          const QString valor = formatos[c].texto(ds->ValueAt(r, campos[c]->Index()));
          linhas.addCsvField(texto[c] ? semBrancosNoFim(valor) : valor, texto[c], campos[c]->Size());
          // The line begun is kept whole up to the field where the user stopped.
          if (CancelamentoPedido(QStringLiteral("Interrupção de Tarefa"), dono)) {
            cancelado = true;
            break;
          }
        }
        linhas.endLine();
        progresso.passo(r + 1);
      }
    }
    saida.conclui();
  } catch (const ERotinaErro &e) {
    dlg().ShowMessage(e.message());
    return false;
  }
  if (cancelado)
    dlg().ShowMessage(QStringLiteral("Tarefa cancelada pelo usuário!") + u'\n' +
                      QStringLiteral("Arquivo salvo parcialmente."));
  else if (dizConclusao)
    dlg().ShowMessage(QStringLiteral("Dados exportados com sucesso para: ") + QStringLiteral("\n\n") + arquivo);
  return !cancelado;
}
