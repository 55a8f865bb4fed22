// The certificate form's field handlers: what a control does when it is left,
// typed into or chosen from, and the look-ups of the establishment.
#include "certificates/uManutencao.h"

#include "certificates/uManutencaoInterno.h"
#include "certificates/uManutencaoRegras.h"
#include "core/SqlQuote.h"
#include "core/uAcessorios.h"
#include "core/uControles.h"
#include "core/uLogin.h"
#include "core/uLoginState.h"
#include "core/uPrincipal.h"
#include "core/uPrincipalFormularios.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <utility>

using namespace manutencao;

namespace {
void Amarelo(QWidget *w) { CorDeFundo(w, kAmarelo); }
// The focus leaves a field for another one of the form: not when the field's
// own list opens over it, nor when a box or another window takes the keyboard
// (the field still has the form's focus, and its leaving work would show its
// box again under the one that took it).
bool SaidaDoCampo(const QEvent *e) {
  const Qt::FocusReason r = static_cast<const QFocusEvent *>(e)->reason();
  return r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason;
}
void DevolveFoco(QWidget *w) {
  QTimer::singleShot(0, w, [w] { w->setFocus(); });
}
bool Lacre(const QString &nome, const char *prefixo) { return nome.startsWith(QLatin1String(prefixo)); }
} // namespace

void TfManutencao::LigaCampos() {
  for (QLineEdit *e : findChildren<QLineEdit *>())
    if (!e->objectName().isEmpty() && !qobject_cast<QComboBox *>(e->parentWidget()))
      e->installEventFilter(this);
  for (QComboBox *c :
       {DbComboLocal, DbComboMotivo, DBComboServico, dbComboEmpresaAnterior, dbComboSBapos, DbComboNumFab}) {
    c->installEventFilter(this);
    if (c->lineEdit())
      c->lineEdit()->installEventFilter(this);
  }
  // The status line's hints: the focused field's, and the one the pointer
  // rests on.
  stMensagens->setHints([this](const QWidget *w) { return DicaDe(w); });
  // The controls whose leaving does work: a save runs it first when they
  // changed since it last ran.
  for (QLineEdit *e : findChildren<QLineEdit *>()) {
    const QString nome = e->objectName();
    if (nome == QLatin1String("CD_EMPRESA_IE") || nome == QLatin1String("CD_EMPRESA_CNPJ") ||
        nome == QLatin1String("CD_EMPRESA_IM") || Lacre(nome, "NR_LAC_EXT_APLIC_APOS") ||
        Lacre(nome, "NR_LAC_EXT_DURANTE") || Lacre(nome, "NR_LAC_INT_"))
      dsPendentes->setLeaveWork(e, [this, e] { return SaiDoControle(e); });
  }
  for (QComboBox *c : {DbComboMotivo, DbComboNumFab})
    dsPendentes->setLeaveWork(c, [this, c] { return SaiDoControle(c); });
  for (QWidget *w : {static_cast<QWidget *>(GroupBox5), static_cast<QWidget *>(GroupBox6),
                     static_cast<QWidget *>(GroupBox7), static_cast<QWidget *>(GroupBox8),
                     static_cast<QWidget *>(gbEmpresaInterventoraAnterior), static_cast<QWidget *>(Memo1)})
    w->installEventFilter(this);
  for (QGroupBox *g : tsIntervencao_Parte3->findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly))
    g->installEventFilter(this);
  connect(DbComboNumFab, &QComboBox::activated, this, [this] { ExecutaNoDataSet([this] { EscolheECF(); }); });
  connect(DbComboNumFab, &QComboBox::editTextChanged, this, [this](const QString &texto) {
    if (texto.trimmed().size() > 20)
      MostraAviso(QStringLiteral("Limite máximo de caracteres igual 20"));
  });
  connect(Edit(QStringLiteral("CD_EMPRESA_IE")), &QLineEdit::textEdited, this, [this] {
    InscricaoBuscada_.clear();
    if (isActiveWindow())
      Amarelo(Edit(QStringLiteral("CD_EMPRESA_IE")));
  });
  connect(Edit(QStringLiteral("CD_EMPRESA_CNPJ")), &QLineEdit::textEdited, this, [this] {
    if (!isActiveWindow())
      return;
    Amarelo(Edit(QStringLiteral("CD_EMPRESA_CNPJ")));
    if (!ItemDaLista(ItensDe(DbComboNumFab), DbComboNumFab->currentText()))
      DefineTexto(DbComboNumFab, QString());
  });
}

bool TfManutencao::TeclaNaLista(QObject *alvo, QKeyEvent *e) {
  const auto eh = [alvo](QComboBox *c) { return alvo == c || alvo == c->lineEdit(); };
  // Moving, choosing and leaving keys stay with the box.
  if (!TeclaAlteraTexto(e))
    return false;
  if (eh(DbComboLocal) || eh(DbComboMotivo) || eh(DBComboServico)) {
    MostraAviso(QStringLiteral("Modificação não permitida neste campo!\nSelecione um item da lista disponível nesta "
                               "caixa"));
    return true;
  }
  if (eh(dbComboEmpresaAnterior)) {
    MostraAviso(QStringLiteral("Digitação não permitida neste campo!\nSelecione um item da lista disponível nesta "
                               "caixa"));
    return true;
  }
  if (eh(dbComboSBapos)) {
    if (dbComboSBapos->currentText().trimmed().isEmpty())
      return false;
    MostraAviso(QStringLiteral("Alteração não permitida neste campo!"));
    return true;
  }
  if (eh(DbComboNumFab)) {
    const QString id =
        fLogin && fLogin->labIdentificador ? fLogin->labIdentificador->text() : UsuarioLogado.IdentificadorAcesso.str();
    // Designated accounts may type a serial; the post rules still want it listed.
    if (UsuariosPrivilegiados.contains(id))
      return false;
    if (e->matches(QKeySequence::Copy))
      return false;
    if (ItemIndex(DbComboMotivo) >= 0) {
      MostraAviso(QStringLiteral("Modificação não permitida para motivo de intervenção diferente de \"01\"\nSelecione "
                                 "o ECF da lista disponível nesta caixa"));
    } else if (!SaindoPeloFechar()) {
      MostraAviso(QStringLiteral("Motivo da intervenção não selecionado!"));
      DbComboMotivo->setFocus();
    }
    return true;
  }
  return false;
}

namespace {
// A list opens under the focus only. The work done on leaving a field runs
// while the click that left it waits: when that work sent the focus elsewhere
// (a refusal gives it back to the field left) the click opens no list, and a
// list open when the focus goes elsewhere closes: left open it stays drawn,
// deaf to keys and clicks.
bool ListaSoComFoco(QObject *watched, const QEvent *event) {
  auto *lista = qobject_cast<QComboBox *>(watched);
  if (!lista)
    if (auto *texto = qobject_cast<QLineEdit *>(watched))
      lista = qobject_cast<QComboBox *>(texto->parentWidget());
  if (!lista)
    return false;
  if (event->type() == QEvent::FocusOut) {
    // The focus given to another field of the form, not to the list itself.
    const QWidget *novo = QApplication::focusWidget();
    if (novo && novo != lista && novo != lista->lineEdit() && novo->window() == lista->window() && lista->view() &&
        lista->view()->isVisible())
      lista->hidePopup();
    return false;
  }
  if (event->type() == QEvent::MouseButtonPress && watched == lista) {
    const QWidget *foco = lista->window()->focusWidget();
    return foco != lista && foco != lista->lineEdit();
  }
  return false;
}
} // namespace

bool TfManutencao::eventFilter(QObject *watched, QEvent *event) {
  if (ListaSoComFoco(watched, event))
    return true;
  if (event->type() == QEvent::Enter) {
    MostraDica(watched);
    return QDialog::eventFilter(watched, event);
  }
  if (event->type() == QEvent::MouseButtonDblClick && MotivoIntervencao == 1 &&
      (watched->objectName() == QLatin1String("NR_LAC_INT_SB_APLICADA") ||
       watched->objectName() == QLatin1String("NR_LAC_INT_MFD_APLICADA"))) {
    if (QDialog *d = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfLacracaoInicial")); d && !d->isVisible())
      d->exec();
    return true;
  }
  if (event->type() == QEvent::FocusIn && TipoDeUso == 1 &&
      (watched == DbComboMotivo || watched == DbComboMotivo->lineEdit() ||
       watched->objectName() == QLatin1String("CD_EMPRESA_IE"))) {
    auto *w = static_cast<QWidget *>(watched == DbComboMotivo->lineEdit() ? DbComboMotivo : watched);
    MotivoAoEntrar = (w == DbComboMotivo ? DbComboMotivo->currentText() : Texto("CD_EMPRESA_IE")).left(2);
    Amarelo(w);
  }
  // No list to choose from before a motive says which ECFs count.
  if (event->type() == QEvent::FocusIn && watched == DbComboNumFab && !FechandoManutencao &&
      DbComboNumFab->count() == 0 && DbComboMotivo->currentText().trimmed().isEmpty()) {
    // Said once the box has taken the focus whole: a box shown inside its
    // focus-in leaves its text's caret blinking after the focus went back.
    QTimer::singleShot(0, this, [this] {
      if (!DbComboNumFab->hasFocus())
        return;
      MostraAviso(QStringLiteral("Selecione motivo da intervenção!"));
      DevolveFoco(DbComboMotivo);
    });
  }
  if (event->type() == QEvent::KeyPress) {
    if (TeclaNaLista(watched, static_cast<QKeyEvent *>(event)))
      return true;
    return QDialog::eventFilter(watched, event);
  }
  if (event->type() == QEvent::MouseButtonDblClick &&
      (watched == DbComboNumFab || watched == DbComboNumFab->lineEdit())) {
    ExecutaNoDataSet([this] { GeraListaECF(MotivoIntervencao == 1 ? 1 : 2); });
    return false;
  }
  if (event->type() != QEvent::FocusOut || !dm->cdsPendentes->Active())
    return QDialog::eventFilter(watched, event);
  auto *controle = static_cast<QWidget *>(watched);
  if (auto *lista = qobject_cast<QComboBox *>(controle->parentWidget()); lista && lista->lineEdit() == watched)
    controle = lista;
  // A control is not left when only the window lost the keyboard (another
  // program, a box in front), when the window is closing or gone, or when its
  // own list opens over it: its work waits for the focus to really move, or
  // for a save. No field is left while the focus only passes on its way back
  // to another one's refused text.
  QWidget *recusado = dsPendentes->typedWidget();
  if (!SaidaDoCampo(event) || !isVisible() ||
      (recusado && recusado != controle && !recusado->isAncestorOf(controle)))
    return QDialog::eventFilter(watched, event);
  const bool devido = dsPendentes->leaveWorkDue(controle);
  if (std::exchange(saidaFeita_, nullptr) == controle && !devido)
    return QDialog::eventFilter(watched, event);
  // Leaving by "Fechar" skips what the work would check or say: if the close
  // is refused, the work is still due.
  dsPendentes->runLeaveWork(controle);
  if (devido && SaindoPeloFechar())
    dsPendentes->setLeaveWorkDue(controle, true);
  return QDialog::eventFilter(watched, event);
}

bool TfManutencao::SaiDoControle(QWidget *controle) {
  const int avisos = avisos_;
  bool terminou = false;
  const QString nome = controle->objectName();
  auto *edit = qobject_cast<QLineEdit *>(controle);
  ExecutaNoDataSet([&] {
    if (nome == QLatin1String("CD_EMPRESA_IE"))
      BuscaContribuinte();
    else if (nome == QLatin1String("CD_EMPRESA_CNPJ"))
      BuscaDesenvolvedora();
    else if (nome == QLatin1String("CD_EMPRESA_IM"))
      SaiInscricaoMunicipal();
    else if (edit && (Lacre(nome, "NR_LAC_EXT_APLIC_APOS") || Lacre(nome, "NR_LAC_EXT_DURANTE")))
      SaiLacreExterno(edit);
    else if (edit && Lacre(nome, "NR_LAC_INT_"))
      SaiLacreInterno(edit);
    else if (controle == DbComboMotivo) {
      if (DbComboNumFab->count() > 0) {
        const QString t = DbComboNumFab->currentText();
        if (t.contains(u'<') || t.trimmed().isEmpty())
          DefineTexto(DbComboNumFab, QStringLiteral("<Selecione>"));
      } else {
        DefineTexto(DbComboNumFab, kEcfNaoEncontrado);
      }
      SaiMotivo();
    } else if (controle == DbComboNumFab && !SaindoPeloFechar()) {
      RecusaECFEmUso();
      DbComboNumFab->setEnabled(true);
    }
    terminou = true;
  });
  // Run by a save with the focus still in the control (the focus leaves
  // later, maybe sent on by the work itself).
  QWidget *foco = QApplication::focusWidget();
  saidaFeita_ = foco && (foco == controle || controle->isAncestorOf(foco)) ? controle : nullptr;
  // A work the server or a fault cut short is still due.
  if (!terminou)
    dsPendentes->setLeaveWorkDue(controle, true);
  return terminou && avisos_ == avisos && !dsPendentes->holdsTyped(controle);
}

void TfManutencao::BuscaContribuinte() {
  ClientDataSet *ds = dm->cdsPendentes;
  QLineEdit *edit = Edit(QStringLiteral("CD_EMPRESA_IE"));
  const QString ie = edit->text().trimmed();
  // Leaving by "Fechar": what was typed is not kept, so it is not looked up
  // nor checked; nor is a registration already looked up.
  if (SaindoPeloFechar() && (dsPendentes->holdsTyped(edit) || (!ie.isEmpty() && ie == InscricaoBuscada_)))
    return;
  // Written first, by the field's rule: a refusal is said by the binder's
  // owner, once, the text kept in the box with the focus.
  if (dsPendentes->holdsTyped(edit) && !dsPendentes->updateRecord())
    return;
  MostraMensagem(stMensagens, QStringLiteral("Buscando dados cadastrais do usuário - IE:") + edit->text());
  LimpaStatus limpa(stMensagens);
  struct Fim {
    QLineEdit *e;
    ~Fim() {
      dm->spc()->Close();
      DefineSomenteLeitura(e, SomenteLeitura(e));
    }
  } fim{edit};
  if (TipoDeUso == 2 || ie.isEmpty())
    return;
  if (!ValidaIEQZ(ie)) {
    // One the record held before the rule (a pending file of an older run).
    if (!SaindoPeloFechar()) {
      MostraAviso(QStringLiteral("Inscrição do usuário de ECF inválida!"));
      PageControl1->setCurrentIndex(0);
      DevolveFoco(edit);
    }
    return;
  }
  ClientDataSet *t = dm->cdsGenerico;
  LimpaClientDataSet(t);
  t->CommandText = QStringLiteral("SELECT  NM_CONTRIBUINTE, CD_CNPJ,  DS_ENDERECO, NM_BAIRRO, NM_MUNICIPIO, CD_CEP, "
                                  "SG_UF, DS_SITUACAO  FROM VAZORO.VWUSUARIOS_ECF A  WHERE A.IE_NUCLEO  = ") +
                   QuotedStr(ie.left(9)) + QStringLiteral("   AND A.IE_FILIAL  = ") + QuotedStr(ie.mid(9, 2)) +
                   QStringLiteral("   AND A.IE_DV      = ") + QuotedStr(ie.right(2));
  Pausa(100);
  InscricaoBuscada_ = ie;
  t->Open();
  const bool achou = !t->IsEmpty();
  const auto v = [t, achou](const char *n) {
    return achou ? t->FieldByName(QString::fromLatin1(n))->AsString() : QString();
  };
  if (MotivoIntervencao == 1 && achou && v("DS_SITUACAO").trimmed() != QStringLiteral("ATIVO") && !SaindoPeloFechar()) {
    MostraAviso(QStringLiteral("Não é possível emitir VOKe de lacração inicial para este contribuinte\ndevido a "
                               "existência de pendências cadastrais junto à QAL/QZ.\nO contribuinte deverá procurar a "
                               "Repartição Fazendária de seu município\npara regularização."));
    DefineTexto(DbComboMotivo, QString());
    DbComboMotivo->setCurrentIndex(-1);
    MotivoIntervencao = 0;
    DevolveFoco(DbComboMotivo);
    return;
  }
  PoeEmEdicao(ds);
  const auto poe = [ds](const char *campo, const QString &valor) {
    ds->FieldByName(QString::fromLatin1(campo))->setAsString(valor);
  };
  poe("CD_EMPRESA_IE", ie);
  poe("NM_EMPRESA", v("NM_CONTRIBUINTE"));
  poe("CD_EMPRESA_CNPJ", v("CD_CNPJ"));
  poe("DS_EMPRESA_ENDERECO", v("DS_ENDERECO").left(70));
  poe("DS_EMPRESA_BAIRRO", v("NM_BAIRRO"));
  poe("DS_EMPRESA_MUNICIPIO", v("NM_MUNICIPIO"));
  poe("CD_EMPRESA_CEP", v("CD_CEP"));
  poe("SG_EMPRESA_UF", v("SG_UF"));
  poe("DS_EMPRESA_SITUACAO", v("DS_SITUACAO"));
  if (achou && v("SG_UF") != QStringLiteral("QZ")) {
    MostraAviso(QStringLiteral("Procedimento não permitido para contribuintes\nde outras unidades da "
                               "Federação.\n\nUF de origem deste contribuinte: ") +
                v("SG_UF"));
    if (edit->isVisible() && !SomenteLeitura(edit))
      DevolveFoco(edit);
    return;
  }
  if (!achou) {
    if (!SaindoPeloFechar())
      MostraAviso(QStringLiteral("Empresa não encontrada no cadastro!\n(Fase piloto - Aguarde implantação)"));
    return;
  }
  GeraListaECF(MotivoIntervencao == 1 ? 1 : 2);
  // An ECF the taxpayer's list does not hold is another taxpayer's: it goes
  // from the box and the record, and its act with it.
  const QString ecf = DbComboNumFab->currentText();
  if (DbComboNumFab->count() > 0 && !ecf.trimmed().isEmpty() && !ecf.startsWith(u'<') &&
      !ItemDaLista(ItensDe(DbComboNumFab), ecf))
    EsqueceECF();
}

void TfManutencao::BuscaDesenvolvedora() {
  if (TipoDeUso != 2)
    return;
  ClientDataSet *ds = dm->cdsPendentes;
  QLineEdit *edit = Edit(QStringLiteral("CD_EMPRESA_CNPJ"));
  const QString cnpj = edit->text().trimmed();
  // Leaving by "Fechar": what was typed is not kept, so it is neither
  // checked nor looked up.
  if (SaindoPeloFechar() && dsPendentes->holdsTyped(edit))
    return;
  // Written first, by the field's rule: a refusal is said by the binder's
  // owner, once, the text kept in the box with the focus.
  if (dsPendentes->holdsTyped(edit) && !dsPendentes->updateRecord())
    return;
  // A box left empty, or one the record held before the rule.
  const auto invalido = [&] {
    if (!SaindoPeloFechar()) {
      MostraAviso(QStringLiteral("CNPJ da empresa desenvolvedora de PAF inválido!"));
      PageControl1->setCurrentIndex(0);
      DevolveFoco(edit);
    }
  };
  if (cnpj.isEmpty())
    return invalido();
  DefineTexto(DbComboNumFab, QString());
  if (!ValidaCNPJ(cnpj))
    return invalido();
  MostraMensagem(stMensagens, QStringLiteral("Buscando dados cadastrais do usuário - IE:") + edit->text());
  LimpaStatus limpa(stMensagens);
  struct Fim {
    ~Fim() { dm->spc()->Close(); }
  } fim;
  ClientDataSet *t = dm->cdsTempo1;
  LimpaClientDataSet(t);
  t->CommandText = QStringLiteral(" SELECT  D.*  FROM VAZORO.TBEMPRESA_DESENVOLVEDORA D  WHERE trim(D.CD_CNPJ) = ") +
                   QuotedStr(cnpj);
  Pausa(300);
  t->Open();
  const bool achou = !t->IsEmpty();
  const auto v = [t, achou](const char *n) {
    return achou ? t->FieldByName(QString::fromLatin1(n))->AsString() : QString();
  };
  PoeEmEdicao(ds);
  const auto poe = [ds](const char *campo, const QString &valor) {
    ds->FieldByName(QString::fromLatin1(campo))->setAsString(valor);
  };
  poe("CD_EMPRESA_CNPJ", cnpj);
  poe("NM_EMPRESA", v("NM_EMPRESA"));
  poe("DS_EMPRESA_ENDERECO", v("DS_ENDERECO"));
  poe("DS_EMPRESA_BAIRRO", v("DS_BAIRRO"));
  poe("DS_EMPRESA_MUNICIPIO", v("DS_CIDADE"));
  poe("CD_EMPRESA_CEP", v("CD_CEP"));
  poe("SG_EMPRESA_UF", v("DS_UF"));
  poe("DS_EMPRESA_SITUACAO", QStringLiteral("-"));
  if (achou || SaindoPeloFechar()) {
    GeraListaECF(MotivoIntervencao == 1 ? 1 : 2);
  } else {
    DbComboNumFab->clear();
    MostraAviso(QStringLiteral("Empresa não encontrada no cadastro!\nde empresas desenvolvedoras"));
    DevolveFoco(edit);
  }
}

void TfManutencao::SaiInscricaoMunicipal() {
  if (!Texto("CD_EMPRESA_IM").trimmed().isEmpty())
    return;
  ClientDataSet *ds = dm->cdsPendentes;
  PoeEmEdicao(ds);
  ds->FieldByName(QStringLiteral("CD_EMPRESA_IM"))->Clear();
  for (const QString &c : CamposISSQN())
    ds->FieldByName(c)->Clear();
  AgendaRegras();
}

void TfManutencao::LigaValidacaoDosCampos() {
  ClientDataSet *ds = dm->cdsPendentes;
  if (Field *ie = ds->Active() ? ds->FindField(QStringLiteral("CD_EMPRESA_IE")) : nullptr) {
    // A developer's certificate holds no registration of its own (13 zeros).
    ie->OnValidate = [](Field &f) {
      const QString texto = f.AsString().trimmed();
      if ((TipoDeUso == 1 || TipoDeUso == 3) && !texto.isEmpty() && !ValidaIEQZ(texto))
        throw EDatabaseError(QStringLiteral("Inscrição do usuário de ECF inválida!"));
    };
  }
  // A developer is known by its CNPJ alone; a taxpayer's comes from its
  // registration's look-up.
  if (Field *cnpj = ds->Active() ? ds->FindField(QStringLiteral("CD_EMPRESA_CNPJ")) : nullptr) {
    cnpj->OnValidate = [](Field &f) {
      const QString texto = f.AsString().trimmed();
      if (TipoDeUso == 2 && !texto.isEmpty() && !ValidaCNPJ(texto))
        throw EDatabaseError(QStringLiteral("CNPJ da empresa desenvolvedora de PAF inválido!"));
    };
  }
  // The internal seals typed in Parte 3; those the system writes from an
  // earlier certificate go past it (PoeLacreSemConferir).
  for (const char *nome :
       {"NR_LAC_INT_SB_REMOVIDA", "NR_LAC_INT_SB_APLICADA", "NR_LAC_INT_MFD_REMOVIDA", "NR_LAC_INT_MFD_APLICADA"})
    if (Field *lacre = ds->Active() ? ds->FindField(QString::fromLatin1(nome)) : nullptr)
      lacre->OnValidate = ConfereLacreInterno;
  for (const char *nome : {"DT_INTERV_INICIO", "DT_INTERV_TERMINO"}) {
    Field *campo = ds->Active() ? ds->FindField(QString::fromLatin1(nome)) : nullptr;
    if (!campo)
      continue;
    const bool inicio = QLatin1String(nome) == QLatin1String("DT_INTERV_INICIO");
    campo->OnValidate = [inicio](Field &f) {
      const QDate dia = f.IsNull() ? QDate() : f.AsDateTime().date();
      if (!dia.isValid() || !DataHoraServidor.isValid() || dia <= DataHoraServidor.date())
        return;
      if (DataHoraServidor.date().year() > 1899)
        throw EDatabaseError((inicio ? QStringLiteral("Data de início maior que data atual ")
                                     : QStringLiteral("Data de término do serviço maior que data atual ")) +
                             DataHoraServidor.toString(QStringLiteral("dd/MM/yyyy")));
      throw EDatabaseError(QStringLiteral("Ocorreu um problema ao recuperar a data na inicialização do sistema!\nFeche "
                                          "e reinicialize o programa!"));
    };
  }
}

bool TfManutencao::SaiLacreExterno(QLineEdit *edit) {
  const QString digitado = SomenteNumeros(edit->text());
  if (digitado.isEmpty())
    return true;
  ClientDataSet *ds = dm->cdsPendentes;
  const QString lacre =
      FormataNumeroLacre(ds->FieldByName(QStringLiteral("CD_EMITENTE_TCR"))->AsString(), digitado, false);
  PoeEmEdicao(ds);
  ds->FieldByName(edit->objectName())->setAsString(lacre);
  return true;
}

bool TfManutencao::SaiLacreInterno(QLineEdit *edit) {
  // Leaving by "Fechar": what was typed is not kept, so it is not checked.
  if (SaindoPeloFechar() && dsPendentes->holdsTyped(edit))
    return true;
  // Written first, by the field's rule: a refusal is said by the binder's
  // owner, once, the text kept in the box with the focus.
  if (dsPendentes->holdsTyped(edit) && !dsPendentes->updateRecord())
    return false;
  // Kept with 12 digits; a seal the system wrote as it came ("00012-3") stays.
  ClientDataSet *ds = dm->cdsPendentes;
  Field *campo = ds->FieldByName(edit->objectName());
  const QString texto = campo->AsString().trimmed();
  const qint64 n = texto.isEmpty() ? -1 : NumeroDoLacre(texto);
  if (n < 0)
    return true;
  const QString lacre = QStringLiteral("%1").arg(n, 12, 10, QLatin1Char('0'));
  if (campo->AsString() != lacre) {
    PoeEmEdicao(ds);
    campo->setAsString(lacre);
  }
  return true;
}

bool TfManutencao::RecusaECFEmUso() {
  const QString texto = DataInicializacao(DbComboNumFab->currentText(), Texto("CD_EMPRESA_CNPJ"));
  if (texto.isEmpty())
    return false;
  // Said once: the box is left with no ECF, its list ready for another choice.
  EsqueceECF();
  MostraAviso(texto);
  return true;
}

void TfManutencao::EscolheECF() {
  // No second choice while this one's work runs: the form's job refuses
  // what the user does to it meanwhile. The box is not disabled from inside
  // its own choice: its list would stay disabled for good.
  ClientDataSet *ds = dm->cdsPendentes;
  // An ECF that already holds an authorization of this taxpayer is not taken
  // for an initial sealing.
  if (RecusaECFEmUso())
    return;
  const QString serie = DbComboNumFab->currentText();
  PoeEmEdicao(ds);
  ds->FieldByName(QStringLiteral("CD_ECF_NUMFAB"))->setAsString(serie);
  for (const char *c :
       {"NR_LAC_EXT_REMOV_ANTES1", "NR_LAC_EXT_REMOV_ANTES2", "NR_LAC_EXT_REMOV_ANTES3", "NR_MFD_ANTES", "NR_MFD_APOS",
        "NR_LAC_INT_SB_REMOVIDA", "NR_LAC_INT_SB_APLICADA", "NR_LAC_INT_MFD_REMOVIDA", "NR_LAC_INT_MFD_APLICADA"})
    ds->FieldByName(QString::fromLatin1(c))->Clear();
  if (ItemIndex(DbComboMotivo) < 0 || (TipoDeUso == 1 && (Texto("CD_EMPRESA_IE").trimmed().isEmpty() ||
                                                          Texto("CD_EMPRESA_CNPJ").trimmed().isEmpty()))) {
    GeraListaECF(0);
    return;
  }
  DBComboServico->setEnabled(false);
  struct ReabilitaServico {
    QComboBox *c;
    ~ReabilitaServico() { c->setEnabled(true); }
  } reabilitaServico{DBComboServico};
  Gera_Tabela_ECF(TipoDeUso == 1 ? Texto("CD_EMPRESA_IE") : Texto("CD_EMPRESA_CNPJ"));
  ClientDataSet *t = dm->cdsECFCredenciados;
  const bool achou =
      t->Active() && t->Locate(QStringLiteral("NR_SERIE_EQUIPAMENTO"), {serie}, int(LocateOption::CaseInsensitive));
  if (achou) {
    if (!PreencheDadosECF(serie))
      MostraAviso(QStringLiteral("Ato de registro não encontrado para esta equipamento"));
  } else {
    MostraAviso(QStringLiteral("Equipamento não encontrado na lista de ECF credenciados!"));
  }
  StaticText6->setText(QStringLiteral("10 - L A C R E S    E X T E R N O S  -  ") +
                       QString::number(fQtdeLacresExterno(Texto("CD_ECF_ATO"))));
  if (achou && t->FieldByName(QStringLiteral("DS_RECADASTRAMENTO"))->AsString().trimmed().toUpper() ==
                   QStringLiteral("NÃO RECADASTRADO")) {
    MostraMensagem(stMensagens, QStringLiteral("Carregando formulário para recadastramento do ECF. Aguarde..."));
    if (QDialog *d = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfRecadastro")); d && !d->isVisible())
      if (d->exec() != QDialog::Accepted)
        EsqueceECF(); // no ECF chosen: the box and the certificate agree
    MostraMensagem(stMensagens, QString());
  }
}

void TfManutencao::SaiMotivo() {
  if (CodigoDoMotivo(DbComboMotivo->currentText()) != 1 || SaindoPeloFechar())
    return;
  const bool desenvolvedora = TipoDeUso == 2;
  QLineEdit *chave = Edit(desenvolvedora ? QStringLiteral("CD_EMPRESA_CNPJ") : QStringLiteral("CD_EMPRESA_IE"));
  if (chave->text().trimmed().isEmpty()) {
    if (QApplication::focusWidget() != chave)
      MostraAviso(desenvolvedora ? QStringLiteral("CNPJ da empresa desenvolvedora de PAF não informado!")
                                 : QStringLiteral("Inscrição do contribuinte usuário do ECF não informada!"));
    return;
  }
  // The situation the look-up stored in the record: the form shows no box for it.
  const QString situacao = dm->cdsPendentes->FieldByName(QStringLiteral("DS_EMPRESA_SITUACAO"))->AsString().trimmed();
  // A developer has no register situation: its look-up marks it "-".
  if (situacao != QStringLiteral("ATIVO") && !(desenvolvedora && situacao == QStringLiteral("-"))) {
    MostraAviso(desenvolvedora
                    ? QStringLiteral("Não é possível emitir VOKe de lacração inicial para este contribuinte devido a "
                                     "existência de pendências cadastrais junto à QAL/QZ.\nO contribuinte deverá "
                                     "procurar a Repartição Fazendária de seu município para regularização.")
                    : QStringLiteral("Não é possível emitir VOKe de lacração inicial para este contribuinte devido a "
                                     "pendências cadastrais junto à QAL/QZ.\n\nO contribuinte deverá procurar a "
                                     "Repartição Fazendária de seu município para regularização."));
    DevolveFoco(chave);
    return;
  }
  const QString ecf = DbComboNumFab->currentText();
  if (ItemDaLista(ItensDe(DbComboNumFab), ecf)) {
    const QString texto = DataInicializacao(ecf, Texto("CD_EMPRESA_CNPJ"));
    if (!texto.isEmpty())
      MostraAviso(texto);
  } else if (MotivoAoEntrar == QStringLiteral("01")) {
    DefineTexto(DbComboNumFab, QString());
  }
}

void TfManutencao::btDadosComplementaresClick() {
  const FocoNaBarra focoNaBarra(this, ToolBar1);
  // Disabled meanwhile; given back as the form's rules had them.
  struct Reabilita {
    QWidget *botao, *barra;
    bool b, t;
    ~Reabilita() {
      botao->setEnabled(b);
      barra->setEnabled(t);
    }
  } reabilita{btDadosComplementares, ToolBar1, !btDadosComplementares->testAttribute(Qt::WA_Disabled),
              !ToolBar1->testAttribute(Qt::WA_Disabled)};
  btDadosComplementares->setEnabled(false);
  ToolBar1->setEnabled(false);
  if (MotivoIntervencao != 1 || SaindoPeloFechar())
    return;
  ExecutaNoDataSet([this] {
    const QString texto = DataInicializacao(DbComboNumFab->currentText(), Texto("CD_EMPRESA_CNPJ"));
    if (!texto.isEmpty()) {
      MostraAviso(texto);
      PageControl1->setCurrentIndex(0);
      DbComboNumFab->setFocus();
      return;
    }
    if (QDialog *d = FormulariosDoMenu::InstanciaDe(QStringLiteral("TfLacracaoInicial")))
      d->exec();
  });
}

QString TfManutencao::DicaDe(const QObject *controle) const {
  const QString nome = controle->objectName();
  if (nome == QLatin1String("CD_EMPRESA_IE") && (TipoDeUso == 1 || TipoDeUso == 3))
    return QStringLiteral("Informe inscrição do usuário, pressione TAB e aguarde a complementação dos dados e a "
                          "geração da lista de ECF autorizados");
  if (nome == QLatin1String("CD_EMPRESA_CNPJ") && TipoDeUso == 2)
    return QStringLiteral("Informe CNPJ da empresa desenvolvedora de PAF, pressione TAB e aguarde a complementação "
                          "dos dados e a geração da lista de ECF autorizados");
  if (Lacre(nome, "NR_LAC_EXT_REMOV_ANTES"))
    return QStringLiteral("Informe TCR e Lacre removido, de acordo com o formato 99999-9/999999");
  if (Lacre(nome, "NR_LAC_EXT_APLIC_APOS") || Lacre(nome, "NR_LAC_EXT_DURANTE"))
    if (const Field *campo = dm->cdsPendentes->FindField(nome))
      return QStringLiteral("Informe <") + campo->DisplayName() +
             QStringLiteral(">. Podem ser ignorados o TCR e zeros à esquerda do lacre que serão acrescidos ao "
                            "avançar para o próximo campo");
  if ((nome == QLatin1String("NR_LAC_INT_SB_APLICADA") || nome == QLatin1String("NR_LAC_INT_MFD_APLICADA")) &&
      MotivoIntervencao == 1)
    return QStringLiteral("Para editar este campo dê um duplo clique sobre seu conteúdo!");
  return QString();
}

void TfManutencao::MostraDica(QObject *sob) {
  const QString dica = DicaDe(sob);
  // Over a control without a hint the line stays, but for the groups, the
  // declaration and the registration, which clear it.
  if (dica.isEmpty() && !qobject_cast<QGroupBox *>(sob) && sob != Memo1 &&
      sob->objectName() != QLatin1String("CD_EMPRESA_IE"))
    return;
  stMensagens->showHint(dica);
}
