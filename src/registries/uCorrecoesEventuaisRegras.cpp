// The table editor's rules: its lists, the key templates, the values of keys
// and scripts, the change log and the occurrence note.
#include "core/SqlQuote.h"
#include "registries/uCorrecoesEventuaisTabelasDiversas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace CorrecoesEventuais {

namespace {

// Returns a sorted copy of the list it is given. The fixed lists below go through it, so the
// "Tabelas editáveis" tab, which joins TabelasEditaveis() line by line, shows them in alphabetical
// order.
QStringList Ordenada(QStringList l) {
  l.sort();
  return l;
}

// Rules of 100 dashes and 100 equals signs that frame the parts of each log entry written by
// TextoDaEntrada.
const QString kTraco = QString(100, u'-');
const QString kIgual = QString(100, u'=');
const QString kCrLf = QStringLiteral("\r\n");

} // namespace

// The tables whose single row may be changed through a generated UPDATE. GeraScript refuses any
// other table, and the list shows its new-value column only for these. The list is built on first
// call and kept for the program's life.
const QStringList &TabelasEditaveis() {
  static const QStringList l = Ordenada({
      QStringLiteral("TBECF"),
      QStringLiteral("TBVOK_INTERVENCOES"),
      QStringLiteral("TBVOK_SUBST_MFD"),
      QStringLiteral("TBVOKCANCELAMENTO_ECF_MOTIVO"),
      QStringLiteral("TBVOK_ARQ_MF"),
      QStringLiteral("TBVOK_ECF_FAB"),
      QStringLiteral("TBLAC_EXT_INTERVENTORA"),
      QStringLiteral("TBEMPRESA_DESENVOLVEDORA"),
      QStringLiteral("TBHISTORICO_PAF_UAP"),
      QStringLiteral("TBMARCA_ECF_CREDENCIADA"),
  });
  return l;
}

// Tables left out of the list the form offers, even though the dictionary query returns them.
const QStringList &TabelasOcultas() {
  static const QStringList l =
      Ordenada({QStringLiteral("TBVOK_MONITOR"), QStringLiteral("TBUSUARIO"), QStringLiteral("TBSEQUENCIA")});
  return l;
}

// Table-qualified "TABLE.COLUMN" names that the list shows in grey and never lets the user edit.
// The one string is split on spaces, so each name must have no space of its own and must end with
// one, except the last.
const QStringList &ColunasProtegidas() {
  static const QStringList l = Ordenada(QStringLiteral("TBADMINISTRADORA.CD_CNPJ "
                                                       "TBVOKCANCELAMENTO_ECF_MOTIVO.NR_ANO_AUTORIZACAO "
                                                       "TBVOKCANCELAMENTO_ECF_MOTIVO.NR_PROCESSAMENTO "
                                                       "TBVOK_INTERVENCOES.ID_ATESTADO "
                                                       "TBVOK_INTERVENCOES.DT_TRANSMISSAO "
                                                       "TBVOK_INTERVENCOES.DT_INICIALIZACAO "
                                                       "TBVOK_INTERVENCOES.DS_MODELO_FORMULARIO "
                                                       "TBVOK_INTERVENCOES.DS_VERSAO_SOFT "
                                                       "TBVOK_INTERVENCOES.DT_IMPRESSAO "
                                                       "TBVOK_INTERVENCOES.QT_IMPRESSAO "
                                                       "TBVOK_INTERVENCOES.FL_FLAG_CONTROLE "
                                                       "TBVOK_INTERVENCOES.CD_TECNICO_CPF "
                                                       "TBVOK_INTERVENCOES.CD_TECNICO_NOME "
                                                       "TBVOK_INTERVENCOES.CD_TECNICO_IDENTIDADE "
                                                       "TBVOK_INTERVENCOES.DS_EMPRESA_SITUACAO "
                                                       "TBVOK_INTERVENCOES.CD_CNI "
                                                       "TBVOKECF_MOTIVO_CANCELAMENTO.CD_MOTIVO "
                                                       "TBVOKVERSAO_ERPAFECF.CD_VERSAO_ER "
                                                       "TBVOK_ALT_PAF.ID_COM_ALT_PAF "
                                                       "TBVOK_ARQ_MF.ID_ATESTADO "
                                                       "TBVOK_ARQ_MF.ARQ_MF "
                                                       "TBVOK_ARQ_MF.CD_MD5_ARQMF "
                                                       "TBVOK_ARQ_MF.NM_ARQUIVO "
                                                       "TBVOK_ECF_FAB.NR_SERIE_EQUIPAMENTO "
                                                       "TBVOK_FABRICANTE.CD_CNPJ "
                                                       "TBVOK_FABRICANTE_LACRE.CD_CNPJ "
                                                       "TBVOK_OCORRENCIAS.ID_ATESTADO "
                                                       "TBVOK_SUBST_MFD.ID_SUBST_MFD "
                                                       "TBVOK_USUARIOS_QAL.CD_NIRT "
                                                       "TBATO_HOMOLOGATORIO.CD_ATO_HOMOLOGATORIO "
                                                       "TBDISPENSA_ECF.ID_DISPENSA "
                                                       "TBECF.NR_ANO_AUTORIZACAO "
                                                       "TBECF.NR_PROCESSAMENTO "
                                                       "TBECF.NR_SERIE_EQUIPAMENTO "
                                                       "TBEMPRESA_DESENVOLVEDORA.CD_TCR "
                                                       "TBEMPRESA_INTERVENTORA.CD_TCR "
                                                       "TBHISTORICO_PAF_UAP.ID_HISTORICO_PAF_UAP "
                                                       "TBLAC_EXT_INTERVENTORA.AFAL "
                                                       "TBLAC_SB_MFD_INTERVENTORA.ID_LAC_SB_MDF "
                                                       "TBMARCA_ECF.ID_MARCA_ECF "
                                                       "TBMARCA_ECF_CREDENCIADA.ID_MARCA_CREDENCIADA "
                                                       "TBMARCA_ECF_CREDENCIADA.CD_TCR_INTERVENTORA "
                                                       "TBMARCA_ECF_CREDENCIADA.ID_MARCA_ECF "
                                                       "TBMARCA_ECF_CREDENCIADA.DT_INICIO "
                                                       "TBMODELO_PED.CD_MODELO_PED "
                                                       "TBPAF_ECF.CD_MD5 "
                                                       "TBPED.NR_ANO "
                                                       "TBPED.NR_PROCESSAMENTO "
                                                       "TBSEQUENCIA.TP_SEQUENCIA "
                                                       "TBSEQUENCIA.NR_ANO "
                                                       "TBSEQUENCIA.VL_SEQUENCIA "
                                                       "TBSITUACAO.ID_SITUACAO "
                                                       "TBTECNICO_INTERVENTOR.CD_CPF "
                                                       "TBTEF.CD_IE "
                                                       "TBUNIDADE_ADMINISTRATIVA.CD_UNIDADE_ADMINISTRATIVA "
                                                       "TBUSUARIO.DS_LOGIN_USUARIO")
                                            .split(u' '));
  return l;
}

// True for the three access columns in any table, and otherwise only for the exact pair listed in
// ColunasProtegidas. For example, ("TBECF", "NR_PROCESSAMENTO") is protected, while ("TBPED",
// "NR_SERIE_EQUIPAMENTO") is not.
bool ColunaProtegida(const QString &tabela, const QString &coluna) {
  static const QStringList acesso{QStringLiteral("SN_ACESSO"), QStringLiteral("DT_ACESSO_VALIDADE"),
                                  QStringLiteral("FL_ACESSO_INICIAL")};
  return acesso.contains(coluna) || ColunasProtegidas().contains(tabela + u'.' + coluna);
}

// Maps a table to the WHERE template that selects one of its rows, where "<1>" and "<2>" mark the
// places of the first and second key values. A table that is not listed gets an empty string,
// which the form reports as an undefined clause. The form turns the marks into "[1]" and "[2]"
// once it has found the key columns, and PreparaClausulaWhere fills those in.
QString ClausulaWhereDaTabela(const QString &tabela) {
  static const QHash<QString, QString> modelos = {
      {QStringLiteral("TBMARCA_ECF"), QStringLiteral(" WHERE ID_MARCA_ECF=<1> ")},
      {QStringLiteral("TBMARCA_ECF_CREDENCIADA"),
       QStringLiteral(" WHERE CD_TCR_INTERVENTORA=<1> AND ID_MARCA_CREDENCIADA=<2> ")},
      {QStringLiteral("TBADMINISTRADORA"), QStringLiteral(" WHERE  CD_CNPJ=<1> ")},
      {QStringLiteral("TBVOKCANCELAMENTO_ECF_MOTIVO"),
       QStringLiteral(" WHERE NR_ANO_AUTORIZACAO=<1> AND NR_PROCESSAMENTO=<2>")},
      // The reasons' own table: looked into by its code.
      {QStringLiteral("TBVOKECF_MOTIVO_CANCELAMENTO"), QStringLiteral(" WHERE CD_MOTIVO=<1> ")},
      {QStringLiteral("TBVOKVERSAO_ERPAFECF"), QStringLiteral(" WHERE CD_VERSAO_ER=<1> ")},
      {QStringLiteral("TBVOK_ECF_FAB"), QStringLiteral(" WHERE NR_SERIE_EQUIPAMENTO=<1> AND CD_CNPJ_USU=<2> ")},
      {QStringLiteral("TBVOK_ALT_PAF"), QStringLiteral(" WHERE ID_COM_ALT_PAF=<1> ")},
      {QStringLiteral("TBVOK_ARQ_MF"), QStringLiteral(" WHERE NR_SERIE_EQUIPAMENTO=<1> ")},
      {QStringLiteral("TBVOK_FABRICANTE"), QStringLiteral(" WHERE CD_CNPJ=<1> ")},
      {QStringLiteral("TBVOK_FABRICANTE_LACRE"), QStringLiteral(" WHERE CD_CNPJ=<1> ")},
      {QStringLiteral("TBVOK_INTERVENCOES"), QStringLiteral(" WHERE ID_ATESTADO=<1> ")},
      {QStringLiteral("TBVOK_OCORRENCIAS"), QStringLiteral(" WHERE ID_ATESTADO=<1> ")},
      {QStringLiteral("TBVOK_SUBST_MFD"), QStringLiteral(" WHERE ID_SUBST_MFD=<1> ")},
      {QStringLiteral("TBVOK_USUARIOS_QAL"), QStringLiteral(" WHERE CD_NIRT=<1> ")},
      {QStringLiteral("TBATO_HOMOLOGATORIO"), QStringLiteral(" WHERE CD_ATO_HOMOLOGATORIO=<1> ")},
      {QStringLiteral("TBDISPENSA_ECF"), QStringLiteral(" WHERE ID_DISPENSA=<1> ")},
      {QStringLiteral("TBECF"), QStringLiteral(" WHERE NR_ANO_AUTORIZACAO=<1> AND NR_PROCESSAMENTO=<2> ")},
      {QStringLiteral("TBEMPRESA_DESENVOLVEDORA"), QStringLiteral(" WHERE CD_TCR=<1> ")},
      {QStringLiteral("TBEMPRESA_INTERVENTORA"), QStringLiteral(" WHERE CD_TCR=<1> ")},
      {QStringLiteral("TBHISTORICO_PAF_UAP"),
       QStringLiteral(" WHERE NR_ANO_AUTORIZACAO=<1> AND NR_PROCESSAMENTO=<2> ")},
      {QStringLiteral("TBLAC_EXT_INTERVENTORA"), QStringLiteral(" WHERE AFAL=<1> ")},
      {QStringLiteral("TBMODELO_PED"), QStringLiteral(" WHERE CD_MODELO_PED=<1> ")},
      {QStringLiteral("TBPAF_ECF"), QStringLiteral(" WHERE CD_MD5=<1> ")},
      {QStringLiteral("TBPED"), QStringLiteral(" WHERE NR_ANO=<1> AND NR_PROCESSAMENTO=<2> ")},
      {QStringLiteral("TBSITUACAO"), QStringLiteral(" WHERE ID_SITUACAO=<1> ")},
      {QStringLiteral("TBTECNICO_INTERVENTOR"), QStringLiteral(" WHERE CD_CPF=<1> ")},
      {QStringLiteral("TBTEF"), QStringLiteral(" WHERE CD_IE=<1> ")},
      {QStringLiteral("TBUNIDADE_ADMINISTRATIVA"), QStringLiteral(" WHERE CD_UNIDADE_ADMINISTRATIVA=<1> ")},
  };
  return modelos.value(tabela);
}

// Finds a template's key columns by taking, for each mark, the identifier written just before
// "=<n>". For " WHERE NR_ANO=<1> AND NR_PROCESSAMENTO=<2> ", the text before "=<1>" is " WHERE
// NR_ANO", whose trailing identifier is NR_ANO, and the second key is NR_PROCESSAMENTO. A mark
// that is absent, or that has no identifier right before it, yields an empty name.
ColunasDaChave ColunasDoModelo(const QString &modelo) {
  const auto coluna = [&modelo](const char *marca) {
    // The identifier must end the text searched; spaces between it and the "=" are allowed.
    static const QRegularExpression antes(QStringLiteral("([A-Za-z0-9_$#]+)\\s*$"));
    const qsizetype p = modelo.indexOf(QString::fromLatin1(marca));
    if (p < 0)
      return QString();
    const QRegularExpressionMatch m = antes.match(modelo.left(p));
    return m.hasMatch() ? m.captured(1) : QString();
  };
  // Only the first occurrence of each mark is used.
  return {coluna("=<1>"), coluna("=<2>")};
}

// Names the type stored in the list's hidden TIPO_DADO column, which AtribuicaoDoScript reads to
// format a new value. Any type not listed here, blobs among them, gets an empty name, which the
// script treats as text.
QString TipoDoDado(FieldType tipo) {
  switch (tipo) {
  case FieldType::String:
  case FieldType::WideString:
  case FieldType::Memo:
    return QStringLiteral("String");
  case FieldType::Date:
    return QStringLiteral("Date");
  case FieldType::DateTime:
  case FieldType::Timestamp:
    return QStringLiteral("DateTime");
  case FieldType::Integer:
  case FieldType::LargeInt:
    return QStringLiteral("Integer");
  case FieldType::Float:
  case FieldType::Decimal:
    return QStringLiteral("Float");
  default:
    return QString();
  }
}

// Decides whether a key box takes a number. A numeric key goes into the WHERE clause unquoted, and
// its box length comes from the column's precision.
bool TipoNumerico(FieldType tipo) {
  return tipo == FieldType::Integer || tipo == FieldType::LargeInt || tipo == FieldType::Float ||
         tipo == FieldType::Decimal;
}

// Turns the text typed in a key box into its SQL literal in *sql. Returns false, leaving *sql
// untouched, when a numeric key is not a number. Text keys are trimmed and quoted without any
// check, so an empty text becomes a quoted empty string.
bool ValorDaChave(const QString &texto, bool numerica, QString *sql) {
  const QString t = texto.trimmed();
  if (!numerica) {
    *sql = QuotedStr(t);
    return true;
  }
  // The program's numbers: a decimal comma, no thousands separator.
  static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)$"));
  // Accepts forms such as "12", "-3,5", ",5" and "7,"; "3.5" and "1.000" are rejected.
  if (!numero.match(t).hasMatch())
    return false;
  *sql = SqlNumero(t);
  return true;
}

// Puts the key literals into a template that already holds "[1]" and "[2]". A null value leaves
// its placeholder in place; the form passes a null second value when the table has only one key.
// For example, " WHERE CD_TCR=[1] " with valor1 "'123'" gives " WHERE CD_TCR='123' ".
QString PreparaClausulaWhere(const QString &modelo, const QString &valor1, const QString &valor2) {
  QString r = modelo;
  // One pass per placeholder: a value holding "[2]" is not read again.
  const qsizetype p1 = r.indexOf(QStringLiteral("[1]"));
  if (p1 >= 0 && !valor1.isNull())
    r.replace(p1, 3, valor1);
  // The second search starts after the inserted first value, so only a "[2]" that was in the
  // template is replaced; when nothing was inserted, the search starts at 0.
  const qsizetype p2 = r.indexOf(QStringLiteral("[2]"), p1 >= 0 && !valor1.isNull() ? p1 + valor1.size() : 0);
  if (p2 >= 0 && !valor2.isNull())
    r.replace(p2, 3, valor2);
  return r;
}

// Formats one "COLUMN=value" assignment of the UPDATE according to the type named in a.tipo.
// Throws ESqlValor when an Integer or Float value does not parse, and GeraScript catches it.
QString AtribuicaoDoScript(const Alteracao &a) {
  SqlNome(a.coluna);
  const QString v = a.novoValor.trimmed();
  // An empty new value writes null, which is how the user clears a column.
  if (a.novoValor.isEmpty())
    return a.coluna + QStringLiteral("=null");
  // Text, and any column whose type has no name, is quoted as typed, without trimming.
  if (a.tipo == QStringLiteral("String") || a.tipo.isEmpty())
    return a.coluna + u'=' + QuotedStr(a.novoValor);
  // Dates go to the server as text and are converted there by TO_DATE in day/month/year form.
  if (a.tipo == QStringLiteral("Date"))
    return a.coluna + QStringLiteral("=TO_DATE(") + QuotedStr(a.novoValor) + QStringLiteral(",'dd/mm/yyyy')");
  if (a.tipo == QStringLiteral("DateTime"))
    return a.coluna + QStringLiteral("=TO_DATE(") + QuotedStr(a.novoValor) +
           QStringLiteral(",'dd/mm/yyyy hh24:mi:ss')");
  if (a.tipo == QStringLiteral("Integer")) {
    static const QRegularExpression inteiro(QStringLiteral("^[+-]?\\d+$"));
    if (!inteiro.match(v).hasMatch())
      throw ESqlValor(QStringLiteral("Valor inteiro inválido: ") + a.novoValor);
    // A leading "+" is dropped, so "+42" becomes 42, while "-7" stays as it is.
    return a.coluna + u'=' + (v.startsWith(u'+') ? v.mid(1) : v);
  }
  // "Float": one "," or "." as the decimal mark, no thousands separator.
  static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
  if (!decimal.match(v).hasMatch())
    throw ESqlValor(QStringLiteral("Valor decimal inválido: ") + a.novoValor);
  // For example, "+1,5" becomes "1.5" and ",25" becomes ".25".
  QString n = v.startsWith(u'+') ? v.mid(1) : v;
  n.replace(u',', u'.');
  return a.coluna + u'=' + n;
}

// Builds the UPDATE as separate lines: the target table in schema VAZORO, "SET", one assignment
// per change each followed by a comma, then the WHERE clause. With no changes it returns an empty
// list, which GeraScript reports as nothing to run.
QStringList ScriptDeAlteracao(const QString &tabela, const QList<Alteracao> &alteracoes, const QString &clausulaWhere) {
  if (alteracoes.isEmpty())
    return {};
  QStringList linhas{QStringLiteral("UPDATE VAZORO.") + SqlNome(tabela), QStringLiteral("SET")};
  for (const Alteracao &a : alteracoes)
    linhas << AtribuicaoDoScript(a) + u',';
  // Removes the comma after the last assignment, so the lines "A='x'," and "B=null," end as
  // "A='x'," and "B=null".
  linhas.last().chop(1);
  // The clause is appended as it is; btExecutarScriptClick later checks that the script still
  // contains it.
  linhas << clausulaWhere;
  return linhas;
}

// The log lives under the application folder, in LogGerencial; GravaEntradaNoLog creates that
// folder when it is missing.
QString ArquivoDoLog(const QString &pastaAplicativo) {
  return QDir(pastaAplicativo).filePath(QStringLiteral("LogGerencial/ArquivoLog_Alteracoes_Gerenciais.txt"));
}

// Lays out one log entry in this order: the file's previous size, then a header with the date,
// users, table, form and environment, then each changed column's original value, then the script
// lines. All parts are joined with CR LF and end with a blank line.
QString TextoDaEntrada(const EntradaDoLog &e, qint64 tamanhoAnterior) {
  static const char *const ambientes[] = {"Produção", "Treinamento", "Desenvolvimento"};
  // The index comes from the login form's connection choice; -1, or any value above 2, prints "Não
  // definido".
  const QString ambiente =
      e.ambiente >= 0 && e.ambiente <= 2 ? QString::fromUtf8(ambientes[e.ambiente]) : QStringLiteral("Não definido");
  QStringList l;
  l << QStringLiteral("Tamanho anterior do arquivo....: ") + QString::number(tamanhoAnterior) + QStringLiteral(" bytes")
    << kIgual
    << QStringLiteral("Data da alteração..............: ") + e.data.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
    << QStringLiteral("Usuário login..................: ") + e.usuarioLogin
    << QStringLiteral("Usuário Nome...................: ") + e.usuarioNome
    << QStringLiteral("Tabela alvo....................: ") + e.tabela
    << QStringLiteral("Formulário ativo...............: ") + e.formulario
    << QStringLiteral("Ambiente.......................: ") + ambiente << kTraco
    << QStringLiteral("Valores anteriores à manutenção:");
  for (const Alteracao &a : e.alteracoes)
    l << QStringLiteral("   ") + a.coluna.trimmed() + QStringLiteral(" = ") + a.valorOriginal;
  l << kTraco << QStringLiteral("Script executado:");
  l << e.script;
  return l.join(kCrLf) + kCrLf + kCrLf;
}

// Appends one entry to the log. Returns false when the folder cannot be made, the file cannot be
// opened, fewer bytes are written than the entry holds, or the flush fails. The caller only adds a
// warning to its success message.
bool GravaEntradaNoLog(const QString &arquivo, const EntradaDoLog &e) {
  if (!QDir().mkpath(QFileInfo(arquivo).absolutePath()))
    return false;
  QFile f(arquivo);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
    return false;
  // The whole entry in one write: two programs appending never interleave lines.
  const QByteArray bytes = TextoDaEntrada(e, f.size()).toUtf8();
  if (f.write(bytes) != bytes.size())
    return false;
  return f.flush();
}

// Builds the text appended to a certificate's occurrence note: when and by whom, then the script
// lines, then each changed column with its value before the change.
QString NotaDeOcorrencia(const QDateTime &data, const QString &usuario, const QStringList &script,
                         const QList<Alteracao> &alteracoes) {
  QString nota = QStringLiteral("\nManutenção realizada no registro do atestado  em ") +
                 data.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" por ") + usuario +
                 QStringLiteral("\n");
  for (const QString &linha : script)
    nota += linha + kCrLf;
  nota += QStringLiteral("\nValores anteriores:\n");
  for (const Alteracao &a : alteracoes)
    nota += a.coluna.trimmed() + QStringLiteral(" = ") + a.valorOriginal + u'\n';
  return nota;
}

} // namespace CorrecoesEventuais
