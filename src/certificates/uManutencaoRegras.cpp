#include "certificates/uManutencaoRegras.h"

#include "core/SqlQuote.h"

QString RotulosTipoDeUso(int tipoDeUso) {
  switch (tipoDeUso) {
  case 1:
    return QStringLiteral("Uso Fiscal");
  case 2:
    return QStringLiteral("Teste-PAF");
  case 3:
    return QStringLiteral("Demonstração");
  default:
    return QString();
  }
}

QString TextoIdentificador(const QDateTime &inicializacao, int tipoDeUso) {
  static const char *usos[] = {"", " - Uso FISCAL", " - Uso TESTE-PAF", " - Uso DEMONSTRACAO"};
  return QStringLiteral("Identificador desta intervenção: ") +
         inicializacao.toString(QStringLiteral("yyyyMMdd-hhmmss")) +
         QString::fromLatin1(tipoDeUso >= 1 && tipoDeUso <= 3 ? usos[tipoDeUso] : "");
}

QString TextoSemAtestado() { return QStringLiteral("<Atestado não disponível - Clique (+) para incluir>"); }

QString DefineFlag(const QString &flag, int posicao, QChar valor) {
  QString f = flag;
  if (f.size() < 15)
    f += QString(15 - f.size(), u'-');
  if (posicao >= 1 && posicao <= f.size())
    f[posicao - 1] = valor;
  return f;
}

QString FlagInicial(int tipoDeUso) { return DefineFlag(QString(15, u'-'), 6, QChar(u'0' + char16_t(tipoDeUso))); }

bool ItemDaLista(const QStringList &lista, const QString &texto, bool aparar) {
  const QString t = aparar ? texto.trimmed() : texto;
  for (const QString &item : lista)
    if (item.compare(t, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

QString ProblemasBasicos(const DadosBasicos &d) {
  QString r;
  if (!d.listaECF.isEmpty()) {
    if (d.textoECF.trimmed().isEmpty())
      r += QStringLiteral("Nr. fabricação do ECF não informado!\n");
    else if (!ItemDaLista(d.listaECF, d.textoECF))
      r += QStringLiteral("Nr. fabricação do ECF não contido na respectiva lista \n");
  }
  if (d.inicioVazio)
    r += QStringLiteral("Inicio da intervenção\n");
  if (d.terminoVazio)
    r += QStringLiteral("Termino da intervenção\n");
  if (d.local.trimmed().isEmpty())
    r += QStringLiteral("Local da intervenção\n");
  if (!d.motivoSelecionado)
    r += QStringLiteral("Motivo da intervenção\n");
  if (!d.servicoSelecionado)
    r += QStringLiteral("Principal serviço executado\n");
  return r;
}

QString FiltroDeUso(int tipoDeUso, const QString &chave) {
  const QString k = QuotedStr(chave.trimmed());
  switch (tipoDeUso) {
  case 1:
    return QStringLiteral(" (E.CD_IE=") + k +
           QStringLiteral(" and (INSTR(E.CD_MD5,'TESTE-PAF',1)=0 and INSTR(E.CD_MD5,'DEMONSTRACAO',1)=0 OR "
                          "E.CD_MD5 IS NULL) )");
  case 2:
    return QStringLiteral(" (E.CD_CNPJ=") + k + QStringLiteral(" and INSTR(E.CD_MD5,'TESTE-PAF',1)>0 )");
  case 3:
    return QStringLiteral(" (E.CD_CNPJ=") + k + QStringLiteral(" and INSTR(E.CD_MD5,'DEMONSTRACAO',1)>0 )");
  default:
    return QStringLiteral(" (1=2)");
  }
}

QString PecaCessacao(int motivo) {
  return motivo == 4 ? QStringLiteral(" OR (E.DT_CESSACAO IS NULL AND E.DT_CANCELAMENTO IS NOT NULL) ") : QString();
}

int CodigoDoMotivo(const QString &texto) {
  bool ok = false;
  const int n = texto.left(2).toInt(&ok);
  return ok ? n : 0;
}
