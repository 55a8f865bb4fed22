#include "core/uAcessorios.h"

#include "core/SqlQuote.h"
#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uValidaFormato.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

QString ItemMD5(const QString &md5, const QString &versao, const QString &situacao) {
  return md5 + QStringLiteral(" Versão ") + versao + QStringLiteral("  ") + situacao;
}

QString ItemUAP(const QString &ato, const QString &marca, const QString &modelo, const QString &versao,
                const QString &status, const QString &dataFinal) {
  QString item = AlinhaEsquerda(ato, 15) + u' ' + AlinhaEsquerda(marca, 16) + u' ' + AlinhaEsquerda(modelo, 16) + u' ' +
                 AlinhaEsquerda(versao, 10) + QStringLiteral(" -> ") + AlinhaEsquerda(status, 10);
  if (status != QStringLiteral("ATIVO"))
    item += QStringLiteral(" em ") + dataFinal;
  return item;
}

QString MD5DoItem(const QString &item) {
  const int p = item.indexOf(u' ');
  return p < 0 ? QString() : Esquerda(item, p);
}

QString AtoDoItem(const QString &item) {
  const int p = item.indexOf(u' ');
  return (p < 0 ? item : item.left(p)).trimmed();
}

QString CaudaDoItemUAP(const QString &item) {
  // Position counted from 1, as the list's readers have always counted it.
  const int p = item.indexOf(QStringLiteral(" -> ")) + 1;
  return Direita(item, p + 1);
}

namespace {
struct Encerra {
  QLabel *status;
  ~Encerra() {
    dm->spc()->Close();
    if (status)
      MostraMensagem(status, QString());
  }
};
} // namespace

ResultadoBuscaMD5 Preenche_ComboMD5(QComboBox *combo, const QString &tcrDado, QLabel *status,
                                    const std::function<void(const QString &tcr)> &antesDaLista) {
  ResultadoBuscaMD5 r;
  Encerra encerra{status};
  dm->spc()->Open();
  QString tcr = tcrDado;
  r.digitado = tcr.isEmpty();
  qint64 numero = -1;
  while (numero < 0) {
    if (r.digitado) {
      QString valor;
      if (!Dialogs::instance().InputQuery(QStringLiteral("MD5 (ignorar zeros à esquerda)"),
                                          QStringLiteral("Informe TCR da empresa desenvolvedora:"), valor))
        return r;
      tcr = valor.trimmed();
    }
    bool ok = false;
    const qint64 n = tcr.toLongLong(&ok);
    if (tcr.isEmpty())
      Dialogs::instance().ShowMessage(QStringLiteral("Parâmetro TCR não informado!"));
    else if (!ContemSomenteDigitos(tcr) || !ok || n < 0)
      // ":/-_" pass the digit test but make no number: the same refusal.
      Dialogs::instance().ShowMessage(QStringLiteral("TCR deve conter somente dígitos e\nsem formatação com "
                                                     "caracteres de \"máscara\"!"));
    else
      numero = n;
    if (numero < 0 && !r.digitado)
      return r;
  }
  tcr = QStringLiteral("%1").arg(numero, 6, 10, QLatin1Char('0')).trimmed();
  if (antesDaLista)
    antesDaLista(tcr);
  ClientDataSet *t = dm->cdsTempo1;
  LimpaClientDataSet(t);
  t->CommandText = QStringLiteral("SELECT  CD_MD5, CD_VERSAO, DECODE(ID_SITUACAO, "
                                  "1,'ATIVO',2,'SUSPENSO',4,'CANCELADO',5,'BLOQUEADO',6,'REVOGADO') DS_SITUACAO  FROM "
                                  "VAZORO.TBPAF_ECF  WHERE CD_TCR_EMP_DES=") +
                   QuotedStr(tcr) + QStringLiteral(" ORDER BY CD_MD5");
  t->Open();
  combo->clear();
  for (t->First(); !t->Eof(); t->Next())
    combo->addItem(ItemMD5(t->FieldByName(QStringLiteral("CD_MD5"))->AsString(),
                           t->FieldByName(QStringLiteral("CD_VERSAO"))->AsString(),
                           t->FieldByName(QStringLiteral("DS_SITUACAO"))->AsString()));
  r.tcr = tcr;
  r.registros = combo->count();
  t->Close();
  if (r.digitado && r.registros > 0)
    Dialogs::instance().ShowMessage(QStringLiteral("Encontrados %1 registros para o TCR (").arg(r.registros) + tcr +
                                    QStringLiteral(")\nSelecione o item na caixa de seleção MD-5."));
  else if (r.digitado)
    Dialogs::instance().ShowMessage(QStringLiteral("Nenhum registro encontrado para esse TCR (") + tcr + u')');
  return r;
}

void Preenche_ComboUAP(QComboBox *combo, const QString &tipoAcessorio, QLabel *status) {
  if (status)
    MostraMensagem(status, QStringLiteral("Carregando itens de Atos de Registro UAP. Aguarde..."));
  Encerra encerra{status};
  if (tipoAcessorio != QStringLiteral("UAP"))
    return;
  ClientDataSet *t = dm->cdsTempo2;
  LimpaClientDataSet(t);
  t->CommandText = QStringLiteral(
      "SELECT DISTINCT   A.CD_ATO_HOMOLOGATORIO,  A.DS_MARCA_ECF,  A.DS_MODELO_ECF,  A.DS_VERSAO_SOFTWARE_BASICO,   "
      "A.DT_FINAL_AUTORIZACAO,   DECODE(A.ID_STATUS, "
      "1,'ATIVO',2,'SUSPENSO',4,'CANCELADO',5,'BLOQUEADO',6,'REVOGADO') DS_STATUS   from  VazORO.TBATO_HOMOLOGATORIO "
      "A     WHERE A.TP_ATO_HOMOLOGATORIO='UAP'    ORDER BY A.CD_ATO_HOMOLOGATORIO");
  {
    ScopedConnection conexao(dm->spc());
    t->Open();
  }
  combo->clear();
  const auto v = [t](const char *n) { return t->FieldByName(QString::fromLatin1(n)); };
  for (t->First(); !t->Eof(); t->Next())
    combo->addItem(ItemUAP(v("CD_ATO_HOMOLOGATORIO")->AsString(), v("DS_MARCA_ECF")->AsString(),
                           v("DS_MODELO_ECF")->AsString(), v("DS_VERSAO_SOFTWARE_BASICO")->AsString(),
                           v("DS_STATUS")->AsString(),
                           v("DT_FINAL_AUTORIZACAO")->AsDateTime().toString(QStringLiteral("dd/MM/yyyy"))));
  t->Close();
}

bool LocalizaAtoDeRegistro(const QString &ato) {
  ClientDataSet *a = dm->cdsAtoHomologatorio;
  if (!a->Active()) {
    ScopedConnection conexao(dm->spc());
    a->Open();
  }
  return !ato.trimmed().isEmpty() &&
         a->Locate(QStringLiteral("CD_ATO_HOMOLOGATORIO"), {ato.trimmed()}, int(LocateOption::CaseInsensitive));
}

QString DoAtoDeRegistro(const char *coluna) {
  Field *f = dm->cdsAtoHomologatorio->FindField(QString::fromLatin1(coluna));
  return f ? f->AsString() : QString();
}

bool TeclaAlteraTexto(const QKeyEvent *k) {
  switch (k->key()) {
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
  case Qt::Key_Escape:
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_F4:
    return false;
  case Qt::Key_Backspace:
  case Qt::Key_Delete:
    return true;
  default:
    return !k->text().isEmpty();
  }
}

void RecusaDigitacaoNaLista() {
  Dialogs::instance().ShowMessage(
      QStringLiteral("Modificação não permitida neste campo!\nSelecione um item da lista disponível nesta caixa"));
}

QString ProblemaDoNumeroUAP(const QString &numero) {
  const QString n = numero.trimmed();
  if (n.isEmpty())
    return QStringLiteral("<Número de Fabricação UAP> não informado!");
  if (!ContemSomenteDigitos(n))
    return QStringLiteral("<Número de Fabricação UAP> somente dígitos!");
  return QString();
}

bool ConfereAcessorios(const CaixasDeAcessorio &c, const QString &numeroDeFabricacaoDoECF, QString &problema,
                       QWidget *&foco, const std::function<bool(QWidget *)> &focavel) {
  const auto focaSe = [&foco, &focavel](QWidget *w) {
    if (!focavel || focavel(w))
      foco = w;
  };
  const QString tipo = c.tipo->currentText();
  if (!tipo.trimmed().isEmpty() && !QStringLiteral("PAF/UAP").contains(tipo.trimmed())) {
    problema = QStringLiteral("Tipo de Acessório inválido: informe PAF ou UAP!");
  } else if (problema.isEmpty() && c.uap->isEnabled() && c.uap->currentText().trimmed().isEmpty()) {
    problema = QStringLiteral("<Ato de Registro UAP> não informado!");
    focaSe(c.uap);
  }
  if (problema.isEmpty() && c.fab->isEnabled()) {
    problema = ProblemaDoNumeroUAP(c.fab->text());
    if (!problema.isEmpty())
      focaSe(c.fab);
  }
  if (tipo.isEmpty()) {
    problema = QStringLiteral("<Tipo Acessório> não informado!");
    focaSe(c.tipo);
  }
  if (!problema.isEmpty() || !c.md5->isEnabled()) {
    c.md5->setEditText(QString());
  } else {
    const QString item = c.md5->currentText();
    if (item.trimmed().isEmpty()) {
      problema = c.md5->count() == 0
                     ? QStringLiteral("MD5 não informado! Clique no botão com os símbolos [...] e informe\no TCR "
                                      "da empresa desenvolvedora para gerar a lista")
                     : QStringLiteral("MD5 inválido! Selecione o <Código MD5> da respectiva lista\nclicando na seta "
                                      "ao lado da caixa de seleção <MD-5>");
    } else if (!item.contains(QStringLiteral("ATIVO"))) {
      Dialogs::instance().ShowMessage(QStringLiteral("PAF-ECF ( ") + item + QStringLiteral(" )\nUso não autorizado!"));
      if (c.md5->isVisible())
        c.md5->setFocus();
      return false;
    }
  }
  if (c.uap->isEnabled()) {
    const QString item = c.uap->currentText();
    if (item.trimmed().isEmpty()) {
      problema = QStringLiteral("Ato de Registro UAP não informado!");
      focaSe(c.uap);
    } else {
      const QString ato = AtoDoItem(item);
      const QString cauda = CaudaDoItemUAP(item);
      if (!cauda.contains(QStringLiteral("ATIVO"))) {
        Dialogs::instance().ShowMessage(QStringLiteral("Ato de Registro ") + ato + u' ' + cauda +
                                        QStringLiteral(",\nUso não autorizado!"));
        return false;
      }
      if (!LocalizaAtoDeRegistro(ato))
        problema = QStringLiteral("Ato não encontrado na tabela de Atos de Registro!");
      else if (problema.isEmpty())
        problema = ValidaFormato(numeroDeFabricacaoDoECF, DoAtoDeRegistro("CD_FORMATO_NUM_FABRICACAO"));
    }
  }
  return true;
}
