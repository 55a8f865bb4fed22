#pragma once
// The staff's general table tool: any table of the schema looked into by its
// key or up to 1000 rows at a time, single rows of a few tables corrected
// through a generated UPDATE that the user reviews and runs, every run kept
// in a local change log (and, for a certificate, in its occurrence note), a
// few deletes after their reference checks, and the renaming of an ECF's
// fiscal-memory rows.
#include "common/DataPacket.h"
#include "platform/ui/ReleituraNaAtivacao.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class ClientDataSet;
class DataSetModel;
class DBNavigator;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class StatusLine;
class TRadioGroup;

// --- rules of the editor, free of the window -------------------------------------------

namespace CorrecoesEventuais {

// The tables whose single rows may be changed, sorted.
const QStringList &TabelasEditaveis();
// Tables left out of the table list.
const QStringList &TabelasOcultas();
// "TABLE.COLUMN" entries whose value is never changed here.
const QStringList &ColunasProtegidas();
// Protected: listed for the table, or one of the access columns in any table.
bool ColunaProtegida(const QString &tabela, const QString &coluna);
// The key template of a table (placeholders <1> and <2>); empty when none.
QString ClausulaWhereDaTabela(const QString &tabela);
// The columns a template binds: the name written just before "=<1>" and
// "=<2>"; empty when the placeholder is absent.
struct ColunasDaChave {
  QString chave1;
  QString chave2;
};
ColunasDaChave ColunasDoModelo(const QString &modelo);
// "String", "Date", "DateTime", "Integer", "Float" or "" by the field's type.
QString TipoDoDado(FieldType tipo);
bool TipoNumerico(FieldType tipo);

// A typed key value as SQL: a text key quoted; a numeric one read with the
// decimal comma and written as a number. False when a numeric text is not one.
bool ValorDaChave(const QString &texto, bool numerica, QString *sql);
// The template with "[1]" and "[2]" replaced by SQL values.
QString PreparaClausulaWhere(const QString &modelo, const QString &valor1, const QString &valor2);

// One changed row of the column list.
struct Alteracao {
  QString coluna;
  QString tipo; // TIPO_DADO
  QString valorOriginal;
  QString novoValor; // empty: null
};
// "COLUMN=value" as the script writes it; raises ESqlValor when an
// "Integer" or "Float" value is not a number.
QString AtribuicaoDoScript(const Alteracao &a);
// The lines of the script: "UPDATE VAZORO.T", "SET", one assignment per
// change (the last without its comma) and the WHERE clause; empty without
// changes. Raises ESqlValor like AtribuicaoDoScript.
QStringList ScriptDeAlteracao(const QString &tabela, const QList<Alteracao> &alteracoes, const QString &clausulaWhere);

// The change log.
struct EntradaDoLog {
  QDateTime data;       // the server's clock
  QString usuarioLogin; // the operating system's user
  QString usuarioNome;  // the logged user's name
  QString tabela;
  QString formulario;
  int ambiente = -1; // the server chosen at login: 0, 1, 2; anything else "Não definido"
  QList<Alteracao> alteracoes;
  QStringList script; // the statement's lines
};
QString ArquivoDoLog(const QString &pastaAplicativo);
// One entry, CRLF lines, after a file of tamanhoAnterior bytes.
QString TextoDaEntrada(const EntradaDoLog &e, qint64 tamanhoAnterior);
// Appends one entry in one write (UTF-8), creating the folder and the file
// when missing. False when it could not be written.
bool GravaEntradaNoLog(const QString &arquivo, const EntradaDoLog &e);
// The text added to a certificate's occurrence note.
QString NotaDeOcorrencia(const QDateTime &data, const QString &usuario, const QStringList &script,
                         const QList<Alteracao> &alteracoes);

} // namespace CorrecoesEventuais

// --- the window ------------------------------------------------------------------------

class TfCorrecoesEventuaisTabelasDiversas : public QDialog {
  Q_OBJECT
 public:
  explicit TfCorrecoesEventuaisTabelasDiversas(QWidget *owner = nullptr);
  ~TfCorrecoesEventuaisTabelasDiversas() override;

  // --- components ----------------------------------------------------------
  QToolBar *ToolBar1;
  QToolButton *btFechar;
  QToolButton *btVerHistorico;
  StatusLine *stMensagem2;
  StatusLine *stMensagens;
  TRadioGroup *rgTabelas;
  QLabel *lbNaoEditavel;
  QLabel *lbEditavel;
  QLabel *lbEditado;
  QLabel *lbAlterado;
  QTabWidget *PageControl1;
  QWidget *TabTabela;
  QWidget *TabScript;
  QWidget *TabEditaveis;
  QLabel *lbChave1;
  QLabel *lbChave2;
  QLineEdit *edChave1;
  QLineEdit *edChave2;
  QPushButton *btPesquisar;
  QPushButton *btExibirLimite1000;
  QPushButton *btExcluir;
  QPushButton *btAjuda;
  QTableView *DBGrid1;
  DBNavigator *DBNavigator1;
  QMenu *PopupMenu1;
  QAction *Anularaalteracaodestalinha1;
  QAction *Visualizardadosdaautorizacao1;
  QMenu *PopupChave1;
  QAction *AlteraroNrSeriedoECF1;
  QPushButton *btExecutarScript;
  QPlainTextEdit *MemoScript;
  QPlainTextEdit *MemoTabelasEditaveis;
  ClientDataSet *cdsEstrutura;
  ClientDataSet *cdsModificacao;
  DataSetModel *dsModificacao;

  // --- state -----------------------------------------------------------------
  QString TabelaAtual;
  QString ClausulaWhereAtual;

  // --- handlers ----------------------------------------------------------------
  // The activation's reading, its failure said once.
  void LeNaAtivacao();
  void FormActivate();
  void rgTabelasClick();
  void btPesquisarClick();
  void btExibirLimite1000Click();
  void btExcluirClick();
  void btAjudaClick();
  void btExecutarScriptClick();
  void btVerHistoricoClick();
  void AnularaalteracaodestalinhaClick();
  void VisualizardadosdaautorizacaoClick();
  void AlteraroNrSeriedoECFClick();
  // Selecting the script tab.
  void GeraScript();
  void AtualizaControles();
  // The table's rows in the result viewer (its statement already in cdsEstrutura).
  void MostraResultado();
  // Writes the change-log entry of the script area's statement and, for a
  // certificate, its occurrence note. Returns the texts to add to the
  // success message (empty when all was written).
  QString GravaLog();

 protected:
  void showEvent(QShowEvent *e) override;
  void changeEvent(QEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void done(int r) override;

 private:
  struct Chave {
    QString coluna; // empty: the box is not bound
    bool numerica = false;
    int tamanho = 0;
  };
  void EsvaziaLista();
  void PreencheLista();
  QString ValorDaCaixa(int n, bool *ok);
  QList<CorrecoesEventuais::Alteracao> Alteracoes() const;
  QString ListaDeColunas() const;
  void MostraExcluir(bool sim);
  // False, after saying so, while no table is chosen.
  bool TabelaEscolhida();
  void MostraPesquisando();
  void pintaCelula(int row, const class Field &f, struct CellStyle &st) const;
  QStringList todasColunas_;       // the table's columns in its order
  QStringList colunas_;            // the same without SN_ACESSO: every select list
  QHash<QString, QVariant> linha_; // the row shown, as read
  bool anulando_ = false;          // a post that does not mark the row
  bool editandoLista_ = false;     // the grid's editor was opened for this edit
  QString modelo_;                 // the template as prepared for the boxes
  Chave chave1_, chave2_;
  QVariant lida1_, lida2_; // the key values of the row shown
  int linhasDaUltima_ = 0;
  QTimer *estados_;
  ReleituraNaAtivacao releitura_;
};

extern TfCorrecoesEventuaisTabelasDiversas *fCorrecoesEventuaisTabelasDiversas;
