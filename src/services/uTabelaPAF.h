#pragma once
// What the developer's registration and the staff registry of PAF-ECF
// programs share: the look-up of a digest, its "already registered" text,
// the checks of the chosen executable, the blocking of a program and the
// list's pop-up menu.
#include "core/uGridTools.h"

#include <QDateTime>
#include <QString>
#include <functional>

class ClientDataSet;
class QLabel;
class QTableView;
class QWidget;

// The development types offered in both forms.
const QStringList &TiposDeDesenvolvimento();
// The exclusive types, whose user company is named.
bool DesenvolvimentoExclusivo(const QString &tipo);

// Runs "SELECT A.* FROM VAZORO.TBPAF_ECF A WHERE A.CD_MD5=" + the digest on
// `ds`; true when a program has it (the row is current).
bool PAFCadastrado(ClientDataSet *ds, const QString &md5);
// "PAF já cadastrado em dd/mm/yyyy hh:mm:ss!" from the current row's
// DT_ALT_REGISTRO, "PAF já cadastrado!" when it has none.
QString TextoPAFJaCadastrado(ClientDataSet *ds);

// The name of the chosen executable refused, or empty when it may be
// digested: a folder, the program's own file, an extension not within
// ".EXE/.JAR/.COM" (unless `qualquerExtensao`), a name longer than
// `largura` characters. The texts are those of the developer's form;
// `textoDaExtensao` replaces the extension's text where a form has its own.
struct ExecutavelEscolhido {
  QString arquivo;
  bool qualquerExtensao = false;
  int largura = 30;
  bool verificaDiretorio = true;
  bool verificaProprio = true;
  QString textoDaExtensao =
      QStringLiteral("Extensão de arquivo não contida num padrão esperado para arquivo executável!");
};
QString ProblemaDoExecutavel(const ExecutavelEscolhido &e);

// "Desabiltar o PAF por Bloqueio" of the list's current row: only an active
// program, after the question; situation 5 and the server's time written,
// the list read again. `tcr`, when given, limits the statement to that
// developer's programs. An UPDATE that found no row is the failure.
void BloqueiaPAF(ClientDataSet *lista, QLabel *status, QWidget *dono, const QString &tcr,
                 const std::function<void()> &releLista);

// The pop-up of both lists: filter, undo filter, sort, the row as text, the
// export, blocking and the user companies of the program.
struct MenuDaListaPAF {
  MenuDaGrade grade;
  QAction *Bloqueio = nullptr;
  QAction *DadosDoUsuario = nullptr;
};
MenuDaListaPAF AnexaMenuDaListaPAF(QTableView *grade, QLabel *status, std::function<void()> bloqueia);
