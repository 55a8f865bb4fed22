// The demo's taxpayer numbers and state codes, as scripts/demo.sh loads them
// (the schema's rows and every file of appserver/demo), each checked by the
// program's own routine: a record shown in the demo can be saved as it
// stands, and a certificate made for a demo company passes the checks of its
// numbers.
#include "core/uFunString.h"
#include "support/TestDb.h"

#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// What a column holds, by its name, and the routine that checks it.
enum class Tipo { Nenhum, CNPJ, CPF, IE, UF };

Tipo TipoDaColuna(const QString &coluna) {
  static const QRegularExpression ie(QStringLiteral("(^|_)IE(_|$)"));
  static const QRegularExpression uf(QStringLiteral("(^|_)UF$"));
  // Parts of a number (its root, branch or check digits), its date or order.
  static const QRegularExpression parte(QStringLiteral("NUCLEO|RAIZ|FILIAL|_DV$|SEQUENCIAL|^DT_"));
  if (parte.match(coluna).hasMatch())
    return Tipo::Nenhum;
  if (coluna.contains(QLatin1String("CNPJ")))
    return Tipo::CNPJ;
  if (coluna.contains(QLatin1String("CPF")))
    return Tipo::CPF;
  if (uf.match(coluna).hasMatch())
    return Tipo::UF;
  if (ie.match(coluna).hasMatch())
    return Tipo::IE;
  return Tipo::Nenhum;
}

} // namespace

TEST(DadosDaDemo, EveryTaxpayerNumberAndStatePassesTheProgramsOwnCheck) {
  TestDb db;
  CarregaDadosDaDemo(db);
  const DataPacket colunas = db.engine().query(QStringLiteral(
      "SELECT TABLE_NAME, COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER='VAZORO' ORDER BY TABLE_NAME, COLUMN_ID"));
  QMap<QString, QStringList> tabelas;
  for (const auto &r : colunas.rows)
    tabelas[r[0].toString()] << r[1].toString();
  int vistos = 0;
  QStringList recusados;
  for (auto it = tabelas.cbegin(); it != tabelas.cend(); ++it) {
    const QString &tabela = it.key();
    QStringList checadas, ufs;
    for (const QString &c : it.value()) {
      const Tipo t = TipoDaColuna(c);
      if (t != Tipo::Nenhum)
        checadas << c;
      if (t == Tipo::UF)
        ufs << c;
    }
    // The views repeat the tables' rows.
    if (checadas.isEmpty() || tabela.startsWith(QLatin1String("VW")))
      continue;
    // An IE beside one state code is that state's; alone, the home state's.
    // A taxpayer's registration is the home state's wherever its seat is.
    const QString colunaUF =
        ufs.size() == 1 && tabela != QLatin1String("TBCONTRIBUINTE") ? ufs.first() : QString();
    QStringList lidas = checadas;
    if (!colunaUF.isEmpty() && !lidas.contains(colunaUF))
      lidas << colunaUF;
    const DataPacket p =
        db.engine().query(QStringLiteral("SELECT ") + lidas.join(u',') + QStringLiteral(" FROM VAZORO.") + tabela);
    for (const auto &r : p.rows) {
      const QString uf = colunaUF.isEmpty() ? QString() : r[lidas.indexOf(colunaUF)].toString().trimmed();
      for (int i = 0; i < checadas.size(); ++i) {
        const QString v = r[i].toString().trimmed();
        // The manufacturers' own tables hold the text "null" for no value.
        if (v.isEmpty() || v.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
          continue;
        ++vistos;
        bool ok = true;
        switch (TipoDaColuna(checadas[i])) {
        case Tipo::CNPJ:
          ok = ValidaCNPJ(v);
          break;
        case Tipo::CPF:
          ok = ValidaCPF(v);
          break;
        case Tipo::UF:
          ok = ValidaUF(v);
          break;
        case Tipo::IE:
          ok = uf.isEmpty() || uf == QLatin1String("QZ") ? ValidaIEQZ(v) : ValidaIE(v, uf);
          break;
        case Tipo::Nenhum:
          break;
        }
        if (!ok)
          recusados << tabela + u'.' + checadas[i] + u'=' + v + (uf.isEmpty() ? QString() : u' ' + uf);
      }
    }
  }
  EXPECT_GT(vistos, 100);
  recusados.removeDuplicates();
  EXPECT_EQ(recusados, QStringList()) << recusados.join(u'\n').toStdString();
}
