// Exports of a dataset: workbook (.xlsx), ";" text and CSV. Files are written
// whole to a temporary name and renamed, so a failed export never leaves a
// half file where a good one was; people's files are UTF-8 with a byte-order
// mark so that spreadsheets read the accents right.
#include "core/SqlQuote.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Formats.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QWidget>

#include <xlsxwriter.h>

#include <cmath>
#include <vector>

namespace {

Dialogs &dlg() { return Dialogs::instance(); }

// Pending window messages run this often during long exports (per record
// would cost more than the export itself).
constexpr qint64 IntervaloDeMensagensMs = 40;

// Polled after every field: the tracker is installed once per export.
bool escPressionado() { return KeyState::isKeyDown(Qt::Key_Escape); }

// Asks once per Esc press: the question consumes the press, so answering No
// does not bring the question back at the next field.
bool confirmaCancelamento(const QString &titulo, QWidget *dono) {
  const bool sim = dlg().MessageBox(QStringLiteral("Confirma cancelamento?"), titulo, mbYes | mbNo, MsgIcon::Warning,
                                    mbNo, dono) == mrYes;
  KeyState::setKeyDown(Qt::Key_Escape, false);
  return sim;
}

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
      MostraMensagem(linha_, QStringLiteral("Exportando registro %1 de %2. Tecle Esc para cancelar.")
                                 .arg(feitos)
                                 .arg(total_));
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
    else
      ds_->CheckBrowseMode();
    marca_ = ds_->IsEmpty() ? -1 : ds_->GetBookmark();
    ds_->DisableControls();
  }
  ~PosicaoGuardada() {
    ds_->EnableControls();
    try {
      if (!estavaAberto_)
        ds_->Close();
      else if (marca_ >= 0 && ds_->BookmarkValid(marca_))
        ds_->GotoBookmark(marca_);
    } catch (const std::exception &) {
    }
  }

private:
  ClientDataSet *ds_;
  bool estavaAberto_ = true;
  Bookmark marca_ = -1;
};

QByteArray bom() { return QByteArrayLiteral("\xEF\xBB\xBF"); }

// The lines of an export, kept as text and written out in UTF-8 chunks to a
// temporary file that replaces the target only when the export ends.
class Saida {
public:
  explicit Saida(const QString &arquivo) : arquivo_(arquivo) {
    buffer_.reserve(1 << 21);
    if (!arquivo_.open(QIODevice::WriteOnly) || arquivo_.write(bom()) != 3)
      falhou_ = true;
  }
  QString &texto() { return buffer_; }
  void descarrega(bool sempre = false) {
    if (!sempre && buffer_.size() < (1 << 20))
      return;
    const QByteArray b = buffer_.toUtf8();
    if (!falhou_ && arquivo_.write(b) != b.size())
      falhou_ = true;
    buffer_.truncate(0); // keeps the capacity for the next chunk
  }
  void conclui() {
    descarrega(true);
    if (falhou_ || !arquivo_.commit())
      throw ERotinaErro(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo_.fileName() +
                        QStringLiteral(": ") + arquivo_.errorString());
  }

private:
  QSaveFile arquivo_;
  QString buffer_;
  bool falhou_ = false;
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
      if (s.size() != vagas_)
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

  // Appends the CSV cell: ";" inside becomes "!", and a long text field that
  // starts with a digit gets an apostrophe in front.
  void anexaCsv(QString &t, const QVariant &v, bool longo) const {
    if (v.isNull())
      return;
    switch (modo_) {
    case Inteiro:
    case InteiroMilhar:
    case Data:
    case DataHora:
      t += texto(v); // digits and separators only
      return;
    case Texto: {
      const QString s = v.toString();
      anexaTexto(t, s, longo);
      return;
    }
    case Mascara: {
      const QString s = v.toString();
      if (s.size() != vagas_ || s.contains(u';')) {
        anexaTexto(t, FormatMaskText(f_->EditMask, s), longo);
        return;
      }
      if (longo && (itens_.front().isNull() ? s.front() : itens_.front()).isDigit())
        t += u'\'';
      int k = 0;
      for (QChar c : itens_)
        t += c.isNull() ? s[k++] : c;
      return;
    }
    case Geral:
      break;
    }
    anexaTexto(t, f_->TextOf(v, true), longo);
  }

private:
  static void anexaTexto(QString &t, const QString &s, bool longo) {
    if (longo && !s.isEmpty() && s.front().isDigit())
      t += u'\'';
    if (s.contains(u';'))
      t += QString(s).replace(u';', u'!');
    else
      t += s;
  }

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

std::vector<Field *> camposVisiveis(ClientDataSet *ds, const QString &excluido = QString()) {
  std::vector<Field *> campos;
  for (Field *f : ds->Fields())
    if (f->Visible && (excluido.isEmpty() || f->FieldName().compare(excluido, Qt::CaseInsensitive) != 0))
      campos.push_back(f);
  return campos;
}

// --- workbook ------------------------------------------------------------------------

struct Planilha {
  QString destino;
  QString temporario;
  lxw_workbook *livro = nullptr;
  lxw_worksheet *folha = nullptr;
  lxw_format *negrito = nullptr;
  lxw_format *data = nullptr;
  lxw_format *dataHora = nullptr;
  lxw_format *hora = nullptr;

  explicit Planilha(const QString &arquivo) : destino(arquivo) {
    temporario = arquivo + QStringLiteral(".tmp");
    QFile::remove(temporario);
    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_TRUE; // rows go out in order: memory stays flat
    const QByteArray nome = QFile::encodeName(temporario);
    livro = workbook_new_opt(nome.constData(), &opcoes);
    if (!livro)
      throw ERotinaErro(QStringLiteral("Não foi possível criar a planilha ") + arquivo);
    folha = workbook_add_worksheet(livro, nullptr);
    negrito = workbook_add_format(livro);
    format_set_bold(negrito);
    data = workbook_add_format(livro);
    format_set_num_format(data, "dd/mm/yyyy");
    dataHora = workbook_add_format(livro);
    format_set_num_format(dataHora, "dd/mm/yyyy hh:mm:ss");
    hora = workbook_add_format(livro);
    format_set_num_format(hora, "hh:mm:ss");
  }
  ~Planilha() {
    if (livro)
      workbook_close(livro);
    QFile::remove(temporario);
  }
  void fecha() {
    const lxw_error erro = workbook_close(livro);
    livro = nullptr;
    if (erro != LXW_NO_ERROR)
      throw ERotinaErro(QStringLiteral("Não foi possível gravar a planilha ") + destino + QStringLiteral(": ") +
                        QString::fromUtf8(lxw_strerror(erro)));
    QFile::remove(destino);
    if (!QFile::rename(temporario, destino))
      throw ERotinaErro(QStringLiteral("Não foi possível gravar a planilha ") + destino);
  }
};

lxw_datetime dataHoraExcel(const QDateTime &dt) {
  lxw_datetime r{};
  r.year = dt.date().year();
  r.month = dt.date().month();
  r.day = dt.date().day();
  r.hour = dt.time().hour();
  r.min = dt.time().minute();
  r.sec = dt.time().second() + dt.time().msec() / 1000.0;
  return r;
}

// Header of display names in bold, then one row per record: numbers that are
// not 32-bit integers as numbers ("#0.######"), dates as dates, everything
// else as text (codes with leading zeros included). False when cancelled.
bool preenchePlanilha(Planilha &p, ClientDataSet *ds, const QString &excluido, bool cancelavel, QLabel *linhaDeStatus) {
  const std::vector<Field *> campos = camposVisiveis(ds, excluido);
  std::vector<int> larguras(campos.size(), 8);
  for (size_t c = 0; c < campos.size(); ++c) {
    const QByteArray t = campos[c]->DisplayName().toUtf8();
    worksheet_write_string(p.folha, 0, lxw_col_t(c), t.constData(), p.negrito);
    larguras[c] = std::max(larguras[c], int(campos[c]->DisplayName().size()) + 2);
  }
  const int n = ds->RecordCount();
  Progresso progresso(linhaDeStatus, n);
  bool cancelado = false;
  for (int r = 0; r < n && !cancelado; ++r) {
    const lxw_row_t linha = lxw_row_t(r + 1);
    for (size_t c = 0; c < campos.size(); ++c) {
      Field *f = campos[c];
      const QVariant v = ds->ValueAt(r, f->Index());
      if (v.isNull())
        continue;
      const lxw_col_t col = lxw_col_t(c);
      switch (f->DataType()) {
      case FieldType::Float:
      case FieldType::Decimal:
      case FieldType::LargeInt: {
        const double d = f->DataType() == FieldType::LargeInt ? double(v.toLongLong())
                                                              : std::round(v.toDouble() * 1e6) / 1e6;
        worksheet_write_number(p.folha, linha, col, std::isfinite(d) ? d : v.toDouble(), nullptr);
        larguras[c] = std::max(larguras[c], 12);
        break;
      }
      case FieldType::Date: {
        lxw_datetime dt = dataHoraExcel(QDateTime(v.toDate(), QTime(0, 0), Qt::UTC));
        worksheet_write_datetime(p.folha, linha, col, &dt, p.data);
        larguras[c] = std::max(larguras[c], 11);
        break;
      }
      case FieldType::Time: {
        lxw_datetime dt{};
        const QTime t = v.toTime();
        dt.hour = t.hour();
        dt.min = t.minute();
        dt.sec = t.second();
        worksheet_write_datetime(p.folha, linha, col, &dt, p.hora);
        break;
      }
      case FieldType::DateTime:
      case FieldType::Timestamp: {
        lxw_datetime dt = dataHoraExcel(v.toDateTime());
        worksheet_write_datetime(p.folha, linha, col, &dt, p.dataHora);
        larguras[c] = std::max(larguras[c], 20);
        break;
      }
      default: {
        const QString texto = f->TextOf(v, false);
        const QByteArray t = texto.toUtf8();
        worksheet_write_string(p.folha, linha, col, t.constData(), nullptr);
        larguras[c] = std::max(larguras[c], std::min(int(texto.size()) + 2, 60));
        break;
      }
      }
    }
    if (cancelavel) {
      progresso.passo(r + 1);
      if (escPressionado() && confirmaCancelamento(QStringLiteral("Tarefa interrompida"), nullptr))
        cancelado = true;
    } else if ((r & 0x3FF) == 0) {
      progresso.passo(r + 1);
    }
  }
  // Columns A up to the letters of the field count fit their contents.
  const int ultimaColuna = std::min(ds->FieldCount(), 256);
  for (int c = 0; c < ultimaColuna; ++c)
    worksheet_set_column(p.folha, lxw_col_t(c), lxw_col_t(c), size_t(c) < larguras.size() ? larguras[c] : 8,
                         nullptr);
  return !cancelado;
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
    Planilha p(arquivo);
    preenchePlanilha(p, ds, QString(), false, nullptr);
    p.fecha();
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
  Planilha p(destino);
  preenchePlanilha(p, ds, QStringLiteral("ID_AF"), true, linhaDeStatus);
  p.fecha();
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
    QString &t = saida.texto();
    for (Field *f : campos)
      t += f->DisplayName() + u';';
    t += QStringLiteral("\r\n");
    const int n = ds->RecordCount();
    for (int r = 0; r < n; ++r) {
      for (Field *f : campos) {
        const QVariant v = ds->ValueAt(r, f->Index());
        const FieldType tipo = f->DataType();
        if (v.isNull()) {
          if (tipo == FieldType::String || tipo == FieldType::WideString || tipo == FieldType::Memo)
            t += QStringLiteral("''");
          else if (tipo == FieldType::Integer || tipo == FieldType::Float || tipo == FieldType::Decimal)
            t += u'0';
          // Other nulls (dates...) leave the column empty.
        } else {
          switch (tipo) {
          case FieldType::String:
          case FieldType::WideString:
            t += v.toString().trimmed();
            break;
          case FieldType::Integer:
            t += QString::number(v.toLongLong());
            break;
          case FieldType::Float:
          case FieldType::Decimal:
            t += FormatFloat(QStringLiteral("0.00#"), v.toDouble());
            break;
          case FieldType::Date:
            t += v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
            break;
          case FieldType::DateTime:
            t += v.toDateTime().toString(QStringLiteral("dd/MM/yyyy - hh:mm:ss"));
            break;
          default:
            t += QuotedStr(f->TextOf(v, false).trimmed());
            break;
          }
        }
        t += u';';
      }
      t += QStringLiteral("\r\n");
      saida.descarrega();
    }
    saida.conclui();
  } catch (const std::exception &) {
    dlg().ShowMessage(QStringLiteral("Ocorreu um erro na exportação!"));
  }
}

bool ExportaDataSetParaCSV(ClientDataSet *ds, const QString &arquivo, QWidget *dono, QLabel *linhaDeStatus) {
  if (!ds)
    return false;
  if (!linhaDeStatus && dono)
    linhaDeStatus = dono->findChild<StatusLine *>();
  KeyState::install();
  bool cancelado = false;
  try {
    Saida saida(arquivo);
    {
      PosicaoGuardada posicao(ds);
      const std::vector<Field *> campos = camposVisiveis(ds);
      QString &t = saida.texto();
      for (Field *f : campos)
        t += f->DisplayName() + u';';
      t += QStringLiteral("\r\n");
      std::vector<FormatadorDeColuna> formatos;
      // Long numbers kept as text start with an apostrophe (CNPJ, serials).
      std::vector<char> longo(campos.size());
      for (size_t c = 0; c < campos.size(); ++c) {
        formatos.emplace_back(campos[c], ds);
        longo[c] = (campos[c]->DataType() == FieldType::String || campos[c]->DataType() == FieldType::WideString) &&
                   campos[c]->Size() > 12;
      }
      const int n = ds->RecordCount();
      Progresso progresso(linhaDeStatus, n);
      for (int r = 0; r < n && !cancelado; ++r) {
        for (size_t c = 0; c < campos.size(); ++c) {
          formatos[c].anexaCsv(t, ds->ValueAt(r, campos[c]->Index()), longo[c]);
          t += u';';
          if (escPressionado() && confirmaCancelamento(QStringLiteral("Interrupção de Tarefa"), dono)) {
            cancelado = true;
            break;
          }
        }
        t += QStringLiteral("\r\n");
        saida.descarrega();
        progresso.passo(r + 1);
      }
    }
    saida.conclui();
  } catch (const ERotinaErro &e) {
    dlg().ShowMessage(e.message());
    return false;
  }
  if (cancelado)
    dlg().ShowMessage(QStringLiteral("Tarefa cancelada pelo usuário!") + u'\n' + QStringLiteral("Arquivo salvo parcialmente."));
  else
    dlg().ShowMessage(QStringLiteral("Dados exportados com sucesso para: ") + QStringLiteral("\n\n") + arquivo);
  return !cancelado;
}
