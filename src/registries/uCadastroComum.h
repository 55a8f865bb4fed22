#pragma once
// Pieces every registry list form shares: the window's frame, the failure
// messages' ending, the locate box, the export of the list and the
// access-state colours.
#include "core/uGridTools.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <functional>
#include <initializer_list>

class ClientDataSet;
class DataBinder;
class DataSetModel;
class QBoxLayout;
class QComboBox;
class QDialog;
class QFormLayout;
class QLabel;
class QObject;
class QLineEdit;
class QPushButton;
class QTimer;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class StatusLine;

// The frame of a registry list window: a toolbar with "&Fechar Formulário"
// (closes the window), the pages "&Grade" (a read-only grid) and
// "&Manutenção", and the yellow status line at the bottom.
struct MolduraDoCadastro {
  QToolBar *barra = nullptr;
  QToolButton *fechar = nullptr;
  QTabWidget *paginas = nullptr;
  QWidget *abaGrade = nullptr;
  QVBoxLayout *grade = nullptr; // the grid's page, the grid in it
  QTableView *tabela = nullptr;
  QWidget *abaManutencao = nullptr;
  QVBoxLayout *manutencao = nullptr; // the maintenance page, empty
  StatusLine *status = nullptr;
};
MolduraDoCadastro MontaMolduraDoCadastro(QDialog *janela);
// A registration window's order: "&Manutenção" first and showing, the grid's
// page (named "TabConsulta") after it under `tituloConsulta`.
void ManutencaoPrimeiro(const MolduraDoCadastro &m, const QString &tituloConsulta);
// "Localize um nome digitando aqui as iniciais correspondentes: " under the grid.
QLineEdit *AcrescentaLocalizador(const MolduraDoCadastro &m);
// The grid of a register's list: a read-only model of `ds`, the dataset the
// form edits, on `grade`. Its records are written only by the form's save
// (GravaSomentePeloConfirmar): a row change, a search, a sort or a filter
// over a record being typed keeps it as typed.
DataSetModel *ListaDoCadastro(QTableView *grade, ClientDataSet *ds, QObject *dono);
// The list's popup: "Exibir como texto" through the main window, the export
// through `exporta`.
MenuDaGrade MenuDaListaDoCadastro(QTableView *grade, std::function<void()> exporta, bool anularData = false);

// A registry window's own dataset on the login's connection, which it opens
// just before its request and closes just after (an AfterOpen of the window's
// own closes it as well).
ClientDataSet *DataSetDoCadastro(QObject *dono, const QString &nome);

// "\n\nTente novamente. Se o problema persistir, notifique\no fornecedor pelo
// email " + the support mailbox (a deployment setting).
QString FimDaMensagemDeFalha();

// The locate box: the row nearest to `procurado` in the list's sort order;
// before any sort was chosen the list is in the order of `campoDaOrdem`, and
// the first row not smaller is taken.
void LocalizaNaLista(ClientDataSet *ds, const QString &campoDaOrdem, const QString &procurado);

// "Exportar para arquivo .CSV/Excel" of a registry list: a file name asked in
// the save dialog (a new file may be named; an existing one is replaced only
// after a Yes), ".xls" appended when missing, the workbook written and "Exportação concluída para " +
// the name; a cancelled dialog does nothing; a failure says so.
void ExportaListaDoCadastro(ClientDataSet *ds, QLabel *status);

// The access-state column ("Indefinida" white, "Iniciada" yellow, "Gerada"
// light blue); the other cells keep the grid's colours.
void ColoreEstadoDeAcesso(DataSetModel *modelo);

// A detailed query's record as text: one line per field, its label padded
// with dots and cut to 30, ": ", its display text.
QString RegistroEmLinhasPontilhadas(ClientDataSet *ds);
// A detailed query's grid export: a name asked for, .csv or .xlsx written,
// "Arquivo Exportado para " + the name, or "Erro ao exportar para CSV/Excel".
class StatusLine;
void ExportaGradeDaConsulta(ClientDataSet *ds, QWidget *dono, StatusLine *status);

// --- the maintenance page ------------------------------------------------------

bool EmEdicao(ClientDataSet *ds); // inserting or editing

// "Novo ", "Cancelar" and "&Confirmar" (btNovo, btCancelar, btConfirmarDados)
// added to `onde`.
struct BotoesDeManutencao {
  QPushButton *novo = nullptr;
  QPushButton *cancelar = nullptr;
  QPushButton *confirmar = nullptr;
  QPushButton *fechar = nullptr; // "&Fechar" (btFechar), closing the window; on some forms only
};
BotoesDeManutencao AcrescentaBotoesDeManutencao(QWidget *pai, QBoxLayout *onde);
// The row of the three buttons, and "&Fechar" when asked, at the top of the
// maintenance page.
BotoesDeManutencao AcrescentaBarraDeManutencao(const MolduraDoCadastro &m, QDialog *janela, bool comFechar);
// The captions of the windows whose toolbar and pages carry no accelerator
// of their own: "&Fechar formulário", "Grade", "Manutenção".
void TextosDaMolduraSemAtalhos(const MolduraDoCadastro &m);
// The three buttons to the form's handlers.
void LigaBotoesDeManutencao(const BotoesDeManutencao &b, QObject *dono, std::function<void()> novo,
                            std::function<void()> cancelar, std::function<void()> confirmar);
// Every change of the dataset's state runs `atualiza`; as an edit begins, the
// key `campo` as read (trimmed) goes to `*lido`: the condition of its UPDATE.
void AcompanhaChaveLida(ClientDataSet *ds, QObject *dono, const QString &campo, QString *lido,
                        std::function<void()> atualiza);
// "Cancelar": the insert or edit dropped, the edits shown from the record again.
void CancelaEdicao(ClientDataSet *ds, DataBinder *binder);
// "Novo " (and "&Fechar") while browsing; "Cancelar" and "&Confirmar" while inserting or editing.
void HabilitaBotoesDeManutencao(const BotoesDeManutencao &b, ClientDataSet *ds);

// One labelled data-aware edit per field, named after the field, bound to it.
struct EdicaoDoCadastro {
  const char *campo;
  const char *rotulo;
};
QHash<QString, QLineEdit *> AcrescentaEdicoes(QFormLayout *onde, QWidget *pai, DataBinder *binder,
                                              std::initializer_list<EdicaoDoCadastro> edicoes);
// A situation list: shows DS_SITUACAO of the data module's situations, stores
// the code in `campo`, refuses typing with the binder's own text.
QComboBox *AcrescentaListaDeSituacoes(QFormLayout *onde, QWidget *pai, DataBinder *binder, const QString &rotulo,
                                      const QString &campo = QStringLiteral("ID_SITUACAO"));
// A key of the row: typed only while `editavel`; the field says so too, so
// that the binder keeps it on every refresh. Painted `cinza` when read-only.
void DefineChaveEditavel(ClientDataSet *ds, QLineEdit *e, const QString &campo, bool editavel, const QColor &cinza);
// The states of the buttons and edits follow the dataset between events too
// (a grid edit, a reread): `atualiza` every tenth of a second once started.
QTimer *AcompanhaEstados(QObject *dono, std::function<void()> atualiza);

// The save of a form that checks every field itself, in the fields' order,
// with the clock as last read: the general rule stays out.
struct GravacaoDeRegistro;
GravacaoDeRegistro GravacaoComVerificacoesProprias(ClientDataSet *ds, const QString &tabela, QLabel *status,
                                                   QWidget *dono, std::function<QStringList()> verificacoes);
// A save's outcome told in a box: `texto` shown (the status line cleared first when given).
std::function<void()> AvisoDeSucesso(const QString &texto, StatusLine *status = nullptr);
std::function<void(const QString &)> AvisoDeFalha(const QString &texto);
// The failure boxes most registers show: "Ocorreu um erro ao tentar gravar
// estes dados!" after an INSERT, "... atualizar estes dados!" after an UPDATE,
// each with the support mailbox's ending.
void AvisosDeFalhaDosDados(GravacaoDeRegistro &g);

// A text column offered as a list of items ("ST-STRATEMA"): the list shows
// the item that begins with the stored value (the value itself when none
// does); choosing an item stores its first `caracteres` characters, putting
// the dataset into edit state.
void LigaItensAoCampo(QComboBox *lista, ClientDataSet *ds, const QString &campo, int caracteres);
void MostraItemDoCampo(QComboBox *lista, ClientDataSet *ds, const QString &campo);

// A register whose records are written only by its form's save (every
// register with a list of its dataset): a row change, a search, a sort, a
// filter or a refresh over a record being typed or inserted keeps it there
// as typed instead of posting it into the list alone, where it would show as
// stored though nothing was sent (the save, or Cancelar, is the only way
// out); the road that would have left it goes nowhere. A record typed back
// to what is stored is left as any other.
void GravaSomentePeloConfirmar(ClientDataSet *ds);
// An editable grid: the first key typed into a cell puts the row into edit
// state with the key kept, so that "&Confirmar" offers itself while the cell
// is being typed.
void EditaAoDigitar(QTableView *grade);
// Closes the grid's open cell editor; `gravaTexto` first writes its text to
// the row (the cell being typed belongs to the row saved). False, the editor
// left open as typed, when the cell's field refused it: the caller stops.
bool FechaEditorDaGrade(QTableView *grade, bool gravaTexto);

// A dataset of the form's own on the login's connection, connected just for
// each request.
ClientDataSet *NovoDataSetDoCadastro(QObject *dono, const QString &nome);
// The next identifier of a column (the greatest plus one, 1 on an empty
// table) through the data module, without leaving its scratch dataset open.
qint64 ProximoIdentificador(const QString &tabela, const QString &coluna);
// True when the server table already holds a row whose `coluna` is `valor`
// (asked on the data module's scratch dataset, left closed): a new record
// never takes over a registered one's key.
bool JaCadastrado(const QString &tabela, const QString &coluna, const QString &valor);
// The row whose `campo` holds `valor` made current; false when none does.
bool VoltaAoRegistro(ClientDataSet *ds, const QString &campo, const QString &valor);
