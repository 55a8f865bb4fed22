#pragma once
// The save every registry form runs from its confirm button: all problems of
// the record in one box, a confirmation, one INSERT or UPDATE built from the
// dataset's fields, run on the data module's command dataset, then the list
// read again. A form gives its parameters; docs/registries.md describes them.
#include "core/uValorRecusado.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class ClientDataSet;
class DataBinder;
class Field;
class QLabel;
class QWidget;

// Names joined by "/": a name belongs when it equals one of them.
bool NomeNaLista(const QString &nome, const QString &lista);

// The problem lines of the field rule: every required field not in
// `verificadosPelaForma` adds its label when null or blank, and a date field
// its label and " maior que data atual" (day after `hoje`) or
// " menor que data mínima de referência dd/mm/yyyy" (day before `minimo`).
// The line of one required field by that rule; empty when it passes.
QString ProblemaDoCampo(const Field &campo, const QDate &hoje, const QDate &minimo);
QStringList ProblemasDosCampos(ClientDataSet *ds, const QDate &hoje, const QDate &minimo,
                               const QStringList &verificadosPelaForma = {});

// "INSERT INTO VAZORO.T (A,B ) VALUES ( va,vb )": the fields not in `ignorados`,
// or the `colunas` given, in that order.
QString SqlInsercaoDoRegistro(ClientDataSet *ds, const QString &tabela, const QString &ignorados,
                              const QStringList &colunas = {});
// "UPDATE VAZORO.T SET A=va,B=vb" + condicao: the fields not in `protegidos`,
// or the `colunas` given.
QString SqlAtualizacaoDoRegistro(ClientDataSet *ds, const QString &tabela, const QString &protegidos,
                                 const QString &condicao, const QStringList &colunas = {});
// "UPDATE VAZORO.T SET A = va, B = vb" + condicao over the `colunas` given,
// each value from `valor` (SqlValor of the field when it gives nothing).
QString SqlAtualizacaoDasColunas(ClientDataSet *ds, const QString &tabela, const QStringList &colunas,
                                 const std::function<QString(const Field &)> &valor, const QString &condicao);
// A text field's value cut to its first `tamanho` characters, quoted; null when null.
QString SqlTextoCortado(const Field &campo, int tamanho);
// " WHERE K1='v1' AND K2='v2'" over texts as given (quoted here).
QString CondicaoDeChave(const QList<QPair<QString, QString>> &chaves);

struct GravacaoDeRegistro {
  ClientDataSet *ds = nullptr;
  QString tabela;           // server table, without schema
  QLabel *status = nullptr; // the form's status line
  QWidget *dono = nullptr;  // owner of the boxes
  QDate minimo = QDate(2010, 1, 1);
  QString aguarde = QStringLiteral("Aguarde...");
  // The clock read again before the checks (a form may keep the last one read).
  bool leDataDoServidor = true;

  // The form's own checks: fields it checks itself (left out of the field
  // rule) and the lines it adds after the field rule, in its order.
  QStringList verificadosPelaForma;
  std::function<QStringList()> verificacoes;
  QString cabecalho = QStringLiteral("Favor corrigir ou preencher os campos abaixo: \n\n");
  bool limpaStatusAntesDaPergunta = true;

  QString pergunta;
  QString tituloDaPergunta;
  QString aposConfirmar; // status after "Yes"
  // Runs after "Yes", before the statement is composed (a duplicate looked
  // for); false ends the save with the record as typed.
  std::function<bool()> antesDaSentenca;

  // Statements: INSERT while inserting, UPDATE otherwise (or as `inserindo` says).
  std::function<bool()> inserindo;
  QString ignoradosNaInsercao;
  QStringList colunasDaInsercao;
  // A form whose new rows carry values drawn only once the user confirmed
  // (an initial password) composes its own INSERT here instead.
  std::function<QString()> sqlDaInsercao;
  // A form whose UPDATE writes values of its own (a cut text) composes it here.
  std::function<QString()> sqlDaAtualizacao;
  QString protegidosNaAtualizacao;
  QStringList colunasDaAtualizacao;
  std::function<QString()> condicao; // " WHERE ..."

  // Texts and what follows each outcome.
  std::function<QString()> progressoDaInsercao;
  std::function<QString()> progressoDaAtualizacao;
  std::function<void()> sucessoDaInsercao;
  std::function<void()> sucessoDaAtualizacao;
  std::function<void(const QString &erro)> falhaDaInsercao;
  std::function<void(const QString &erro)> falhaDaAtualizacao;
  bool releAposFalhaDaInsercao = true;
  // The command dataset that runs the statement (the data module's by default).
  ClientDataSet *comando = nullptr;
  // Reads the list again (closing and reopening the dataset by default).
  std::function<void()> releitura;
};


enum class ResultadoDaGravacao { Problemas, Desistiu, Gravado, Falhou };

ResultadoDaGravacao GravaRegistro(const GravacaoDeRegistro &g);
