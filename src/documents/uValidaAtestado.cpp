/*
 * Validates an intervention certificate and writes the result as a coloured report.
 * AtestadoEmValidacao reads a certificate either through a record or through a dataset's fields,
 * and can write corrections back. ContextoDaValidacao supplies the screen's combo texts, lists and
 * callbacks, and any callback may be absent. CabecalhoDaValidacao and the Quadro functions each
 * append a titled frame of errors and warnings to one RelatorioDeValidacao. EscreveRelatorio then
 * paints its lines into an editor, red for errors and blue for warnings.
 */
#include "uValidaAtestado.h"

#include "core/uDataModulo.h"
#include "core/uFunString.h"
#include "core/uLoginState.h"
#include "core/uValidaFormato.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Formats.h"
#include "platform/remote/ServerConnection.h"
#include "platform/ui/Clock.h"

#include <QApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

// --- the report -------------------------------------------------------------------

void RelatorioDeValidacao::erro(const QString &mensagem) {
  linhas_.append({TipoDeLinha::Erro, QStringLiteral("  Erro - ") + mensagem});
}

void RelatorioDeValidacao::aviso(const QString &mensagem) {
  linhas_.append({TipoDeLinha::Aviso, QStringLiteral("  Aviso - ") + mensagem});
}

// Takes ready-made lines, such as ValidaFormato's output, with no "Erro -" prefix. CRLF is matched
// before LF and CR so that it counts as a single break, and empty pieces are dropped.
void RelatorioDeValidacao::erros(const QString &linhasProntas) {
  for (const QString &l : linhasProntas.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
    if (!l.isEmpty())
      linhas_.append({TipoDeLinha::Erro, l});
}

void RelatorioDeValidacao::quadro(const QString &titulo, int tracos) {
  // Every frame after the first is preceded by two blank lines.
  if (!primeiroQuadro_) {
    vazia();
    vazia();
  }
  primeiroQuadro_ = false;
  this->titulo(QString(kLarguraDoRelatorio, u'='));
  this->titulo(titulo);
  // A negative count underlines the whole title; a 10-character title, for example, gets 10
  // dashes.
  this->titulo(QString(tracos < 0 ? titulo.size() : tracos, u'-'));
}

// Counts only error lines; titles and blank lines never count.
int RelatorioDeValidacao::QtdeErros() const {
  return int(std::count_if(linhas_.begin(), linhas_.end(),
                           [](const LinhaDoRelatorio &l) { return l.tipo == TipoDeLinha::Erro; }));
}

int RelatorioDeValidacao::QtdeAvisos() const {
  return int(std::count_if(linhas_.begin(), linhas_.end(),
                           [](const LinhaDoRelatorio &l) { return l.tipo == TipoDeLinha::Aviso; }));
}

QStringList RelatorioDeValidacao::textos() const {
  QStringList r;
  r.reserve(linhas_.size());
  for (const LinhaDoRelatorio &l : linhas_)
    r << l.texto;
  return r;
}

void EscreveRelatorio(const RelatorioDeValidacao &r, QTextEdit *editor) {
  editor->clear();
  QPalette p = editor->palette();
  // Resets the editor's background to the application's base colour, replacing any colour it was
  // given before.
  p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
  editor->setPalette(p);
  QTextCursor cursor(editor->document());
  cursor.movePosition(QTextCursor::End);
  bool primeira = true;
  for (const LinhaDoRelatorio &l : r.linhas()) {
    QTextCharFormat f;
    f.setForeground(l.tipo == TipoDeLinha::Erro    ? QColor(Qt::red)
                    : l.tipo == TipoDeLinha::Aviso ? QColor(Qt::blue)
                                                   : QColor(Qt::black));
    // A new block is inserted before each line except the first, so the text has no leading empty
    // paragraph.
    if (!primeira)
      cursor.insertBlock(QTextBlockFormat(), f);
    primeira = false;
    cursor.insertText(l.texto, f);
  }
  editor->setTextColor(Qt::black);
  // The writing carried the editor's own cursor to the end: the report opens at its first line.
  editor->moveCursor(QTextCursor::Start);
}

// --- the certificate --------------------------------------------------------------

QString AtestadoEmValidacao::texto(const QString &campo) const {
  // The dataset accessor is preferred when present, so text comes from the field's own display.
  // Numbers always come from the record.
  return textoDe ? textoDe(campo) : TextoDoRegistro(le, campo);
}

bool AtestadoEmValidacao::emBranco(const QString &campo) const { return EstaEmBranco(texto(campo)); }

double AtestadoEmValidacao::numero(const QString &campo) const { return NumeroDoRegistro(le, campo); }

qint64 AtestadoEmValidacao::inteiro(const QString &campo) const { return qint64(numero(campo)); }

QString AtestadoEmValidacao::rotulo(const QString &campo) const {
  // Linear search over the fields; an unknown field is labelled by its own name.
  for (const CampoDoAtestado &f : campos)
    if (f.nome == campo)
      return f.rotulo;
  return campo;
}

QString AtestadoEmValidacao::rotuloTransmitido(const QString &campo) const {
  const QString t = TituloDaAliquotaTransmitida(campo);
  return t.isEmpty() ? rotulo(campo) : t;
}

AtestadoEmValidacao AtestadoDe(ClientDataSet *ds) {
  AtestadoEmValidacao a;
  a.le = RegistroDe(ds);
  // Writes only to fields the dataset has; other names are ignored.
  a.grava = [ds](const QString &campo, const QVariant &valor) {
    if (Field *f = ds->FindField(campo))
      f->setValue(valor);
  };
  a.textoDe = [ds](const QString &campo) {
    const Field *f = ds->FindField(campo);
    return f ? f->AsString() : QString();
  };
  // Labels and numeric flags are taken from the dataset's fields, in their order.
  for (const Field *f : ds->Fields())
    a.campos.append({f->FieldName(), f->DisplayName(), f->IsNumericField()});
  return a;
}

// A null value or blank text gives an invalid date with ok set to true, meaning not filled in.
// Text matching none of the formats gives ok set to false, meaning badly filled in. The formats
// are tried in order, and the last one also accepts a one-digit day and month.
QDateTime DataDoCampo(const QVariant &v, bool *ok) {
  *ok = true;
  if (v.isNull())
    return QDateTime();
  if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
    return v.toDateTime();
  const QString t = v.toString().trimmed();
  if (t.isEmpty())
    return QDateTime();
  for (const QString &formato : {QStringLiteral("dd/MM/yyyy"), QStringLiteral("dd/MM/yyyy hh:mm:ss"),
                                 QStringLiteral("dd/MM/yyyy hh:mm"), QStringLiteral("d/M/yyyy")}) {
    const QDateTime d = QDateTime::fromString(t, formato);
    if (d.isValid())
      return d;
  }
  *ok = false;
  return QDateTime();
}

namespace {

QString Campo(const char *c) { return QString::fromLatin1(c); }

QString TextoDe(const ContextoDaValidacao &c, const char *nome) {
  // A missing callback reads as empty text or an empty list, so absent screen parts fail the
  // checks that need them.
  return c.Texto ? c.Texto(QString::fromLatin1(nome)) : QString();
}

QStringList ItensDe(const ContextoDaValidacao &c, const char *nome) {
  return c.Itens ? c.Itens(QString::fromLatin1(nome)) : QStringList();
}

bool NaLista(const ContextoDaValidacao &c, const char *combo) {
  const QStringList itens = ItensDe(c, combo);
  const QString texto = TextoDe(c, combo);
  // Without a custom check, the trimmed text must equal an item exactly, case included.
  if (c.Valida_ComboText)
    return c.Valida_ComboText(itens, texto);
  return itens.contains(texto.trimmed());
}

// "Código CNIEE........: " and its like.
QString Rotulo(const QString &rotulo) { return rotulo.leftJustified(20, u'.') + QStringLiteral(": "); }

// Days as the program counts them: a date-time is a number of days, its
// fraction the time of day.
double Dias(const QDateTime &d) {
  // Days are counted from a fixed origin, with the time of day as a fraction: noon two days after
  // the origin gives 2.5.
  static const QDateTime origem(QDate(1899, 12, 30), QTime(0, 0));
  return double(origem.msecsTo(QDateTime(d.date(), d.time()))) / 86400000.0;
}

} // namespace

// --- header and frames ------------------------------------------------------------

void CabecalhoDaValidacao(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, RelatorioDeValidacao &r) {
  // Header lines are titles, so they count as neither errors nor warnings.
  const QString estrelas(kLarguraDoRelatorio, u'*');
  const QString traco(68, u'-');
  r.titulo(estrelas);
  r.titulo(QStringLiteral("ROTINA DE VALIDAÇÃO DOS DADOS RELATIVOS À INTERVENÇÃO NO EQUIPAMENTO"));
  r.titulo(estrelas);
  r.titulo(QStringLiteral("Empresa interventora: ") +
           FormataIEQZ(a.texto(Campo("CD_EMITENTE_IE")), QStringLiteral("QZ")) + u' ' + a.texto(Campo("NM_EMITENTE")));
  r.titulo(QStringLiteral("Empresa usuária.....: ") +
           FormataIEQZ(a.texto(Campo("CD_EMPRESA_IE")), QStringLiteral("QZ")) + u' ' + a.texto(Campo("NM_EMPRESA")));
  r.titulo(traco);
  r.titulo(QStringLiteral("Equipamento.........: ") + a.texto(Campo("CD_ECF_NUMFAB")));
  static const std::pair<const char *, const char *> itens[] = {
      {"Código CNIEE", "CD_ECF_CNIE"}, {"Ato de Registro", "CD_ECF_ATO"}, {"Tipo", "CD_ECF_TIPO_EQUIP"},
      {"Marca", "CD_ECF_MARCA"},       {"Modelo", "CD_ECF_MODELO"},       {"Versão SB", "DS_ECF_VERSAO_SB"},
      {"MFD", "DS_ECF_MFD"},           {"MFD-Tipo", "DS_ECF_MFD_TIPO"},   {"MFD-Proteção", "DS_ECF_MFD_PROTECAO"}};
  for (const auto &[rotulo, campo] : itens)
    r.titulo(Rotulo(QString::fromUtf8(rotulo)) + a.texto(Campo(campo)));
  r.titulo(traco);
  r.titulo(Rotulo(QStringLiteral("Emissão")) +
           Clock::instance().now().toString(QStringLiteral("dd/MM/yyyy - hh:mm:ss")));
  r.titulo(Rotulo(QStringLiteral("Usuário")) + UsuarioLogado.IdentificadorAcesso.str() + QStringLiteral(" - ") +
           UsuarioLogado.NomeUsuario.str());
  r.titulo(QStringLiteral("Versão do aplicativo: ") + VersaoDoExecutavel());
  r.titulo(traco);
  r.titulo(c.IntervencaoAtiva);
  r.titulo(traco);
}

void Quadro01(const AtestadoEmValidacao &a, RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("Quadro 01 - IDENTIFICAÇÃO DA EMPRESA INTERVENTORA - EMITENTE"));
  const auto t = [&a](const char *nome) { return a.texto(Campo(nome)); };
  if (EstaEmBranco(t("NM_EMITENTE")))
    r.erro(QStringLiteral("Nome da empresa interventora não informado!"));
  if (!ValidaCNPJ(SomenteNumeros(t("CD_EMITENTE_CNPJ"))))
    r.erro(QStringLiteral("CNPJ da empresa interventora inválido!"));
  if (!ValidaIEQZ(SomenteNumeros(t("CD_EMITENTE_IE"))))
    r.erro(QStringLiteral("Inscrição Estadual da empresa interventora inválida!"));
  const QString tcr = t("CD_EMITENTE_TCR");
  // Only the first failing check of the TCR is reported.
  if (EstaEmBranco(tcr))
    r.erro(QStringLiteral("Termo de credenciamento não informado!"));
  else if (tcr.size() != 6)
    r.erro(QStringLiteral("Termo de credenciamento: tamanho inválido! (Use o formato 999999)"));
  else if (!ContemSomenteDigitos(tcr))
    r.erro(QStringLiteral("Termo de credenciamento devem conter somente dígitos (Use o formato 999999)"));
  else if (!QStringLiteral("0123456789").contains(tcr.at(5)))
    r.erro(QStringLiteral("Termo de credenciamento: a posição 6 deve ser corresponder ao intervalo 0..9 (Use o "
                          "formato 999999"));
  const QString rua = t("DS_EMITENTE_ENDERECO").trimmed();
  if (rua.isEmpty())
    r.erro(QStringLiteral("Logradouro não informado!"));
  else if (rua.size() <= 3)
    r.erro(QStringLiteral("Logradouro: quantidade de caracteres insuficiente para identificação!"));
  if (t("DS_EMITENTE_BAIRRO").trimmed().isEmpty())
    r.erro(QStringLiteral("Bairro não informado!"));
  if (t("DS_EMITENTE_CIDADE").trimmed().isEmpty())
    r.erro(QStringLiteral("Município não informado!"));
  const QString cep = t("CD_EMITENTE_CEP");
  if (cep.trimmed().isEmpty())
    r.erro(QStringLiteral("CEP não informado!"));
  else if (!ContemSomenteDigitos(SomenteNumeros(cep)))
    r.erro(QStringLiteral("CEP deve conter somente dígitos"));
  if (!ValidaUF(t("SG_EMITENTE_UF")))
    r.erro(QStringLiteral("Unidade da Federação inválida!"));
}

void Quadro02(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("Quadro 02 - IDENTIFICAÇÃO DO ESTABELECIMENTO USUÁRIO DO EQUIPAMENTO"));
  const auto t = [&a](const char *nome) { return a.texto(Campo(nome)); };
  if (EstaEmBranco(t("NM_EMPRESA")))
    r.erro(QStringLiteral("Nome da empresa usuária não informado!"));
  if (!ValidaCNPJ(SomenteNumeros(t("CD_EMPRESA_CNPJ"))))
    r.erro(QStringLiteral("CNPJ da empresa interventora usuária inválido!"));
  if (!ValidaIEQZ(SomenteNumeros(t("CD_EMPRESA_IE"))))
    r.erro(QStringLiteral("Inscrição Estadual da empresa interventora inválida!"));
  // A blank municipal registration is an error only when the ISSQN callback exists and returns
  // true; otherwise it is a warning.
  if (EstaEmBranco(t("CD_EMPRESA_IM"))) {
    if (c.ExisteInformacaoISSQN && c.ExisteInformacaoISSQN())
      r.erro(QStringLiteral("Inscrição municipal não informada!"));
    else
      r.aviso(QStringLiteral("Inscrição municipal não informada!"));
  }
  if (t("DS_EMPRESA_ENDERECO").trimmed().isEmpty())
    r.erro(QStringLiteral("Endereço não informado!"));
  // A blank district is not reported. When the certificate is writable, a fixed placeholder text
  // is written into it instead.
  if (t("DS_EMPRESA_BAIRRO").trimmed().isEmpty() && a.grava)
    a.grava(Campo("DS_EMPRESA_BAIRRO"), QStringLiteral("Inexistente no cadastro QAL"));
  if (t("DS_EMPRESA_MUNICIPIO").trimmed().isEmpty())
    r.erro(QStringLiteral("Município não informado!"));
  const QString cep = t("CD_EMPRESA_CEP");
  if (cep.trimmed().isEmpty())
    r.erro(QStringLiteral("CEP não informado!"));
  else if (!ContemSomenteDigitos(SomenteNumeros(cep)))
    r.erro(QStringLiteral("CEP (") + cep + QStringLiteral("), deve conter somente dígitos"));
  const QString uf = t("SG_EMPRESA_UF");
  // A blank state is filled with "QZ" when writable, and never reported; only a filled, invalid
  // state is an error.
  if (EstaEmBranco(uf)) {
    if (a.grava)
      a.grava(Campo("SG_EMPRESA_UF"), QStringLiteral("QZ"));
  } else if (!ValidaUF(uf)) {
    r.erro(QStringLiteral("Unidade da Federação (") + uf + QStringLiteral("), inválida!"));
  }
}

void Quadro03(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, ClientDataSet *atos,
              RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("Quadro 03 - IDENTIFICAÇÃO DO EQUIPAMENTO"));
  // The ECF list is rebuilt before its combo is read.
  if (c.GeraListaECF)
    c.GeraListaECF(-1);
  const auto t = [&a](const char *nome) { return a.texto(Campo(nome)); };
  const QString serie = TextoDe(c, "DbComboNumFab");
  const QString motivoDaCaixa = TextoDe(c, "DbComboMotivo").left(2);
  const QString ato = TextoDe(c, "CD_ECF_ATO");

  // A blank serial is an error. Outside motive "01" the serial must be one of the combo's items;
  // with motive "01" the DataInicializacao callback may return a refusal text instead.
  if (EstaEmBranco(serie))
    r.erro(QStringLiteral("Número de identificação do equipamento ECF não informado!"));
  else if (motivoDaCaixa != QLatin1String("01")) {
    if (!ItensDe(c, "DbComboNumFab").contains(serie))
      r.erro(QStringLiteral("Número de identificação do equipamento ECF não contido na lista de sua respectiva caixa "
                            "de seleção!"));
  } else if (c.DataInicializacao) {
    const QString recusa = c.DataInicializacao(serie, TextoDe(c, "CD_EMPRESA_CNPJ"));
    if (!recusa.isEmpty())
      r.erro(recusa);
  }
  // Here the motive is read from the certificate, while the checks above use the combo's text.
  if (t("DS_INTERV_MOTIVO").left(2) == QLatin1String("01") && ato.startsWith(QLatin1String("00234")) &&
      serie.startsWith(QLatin1String("DR01")))
    r.erro(QStringLiteral("Número de fabricação <") + serie +
           QStringLiteral("> incompatível com o respectivo formato <DR029999999999999999>"));
  if (EstaEmBranco(ato))
    r.erro(QStringLiteral("Ato de registro não informado!"));
  if (!NaLista(c, "DbComboMotivo")) {
    r.erro(QStringLiteral("Campo Motivo da intervenção não contido na lista de motivos válidos!"));
  } else if (motivoDaCaixa == QLatin1String("01")) {
    if (a.grava)
      a.grava(Campo("DS_DISP_VSB_ANTES"), QVariant());
    if (c.DefineTexto)
      c.DefineTexto(QStringLiteral("dbComboSBapos"), QString());
  }

  // Without an act table, the remaining checks against the act are skipped.
  if (!atos)
    return;
  if (!atos->Active()) {
    ScopedConnection aberta(atos->RemoteServer());
    atos->Open();
  }
  // An act not found ends the frame here, so type, brand, model and SB version are not compared.
  // An inactive act does the same when MotivoIntervencao is 1.
  if (!atos->Locate(QStringLiteral("CD_ATO_HOMOLOGATORIO"), {ato}, int(LocateOption::CaseInsensitive))) {
    r.erro(QStringLiteral("Ato de registro-QZ (") + t("CD_ECF_ATO") +
           QStringLiteral("), não localizado na tabela de Atos!"));
    return;
  }
  const auto doAto = [atos](const char *nome) { return atos->FieldByName(Campo(nome))->AsString(); };
  if (c.MotivoIntervencao == 1 && atos->FieldByName(QStringLiteral("ID_STATUS"))->AsInteger() != 1) {
    r.erro(QStringLiteral("Ato de registro-QZ (") + t("CD_ECF_ATO") + QStringLiteral(") inativo para o Modelo ") +
           t("CD_ECF_MODELO") + QStringLiteral(" - SB ") + t("DS_ECF_VERSAO_SB"));
    return;
  }
  if (!EstaEmBranco(serie))
    r.erros(ValidaFormato(serie, doAto("CD_FORMATO_NUM_FABRICACAO")));
  // Only the certificate's side is trimmed; the act's values must match it exactly, case included.
  if (t("CD_ECF_TIPO_EQUIP").trimmed() != doAto("TP_ATO_HOMOLOGATORIO"))
    r.erro(QStringLiteral("Tipo do equipamento, (") + t("CD_ECF_TIPO_EQUIP") + QStringLiteral("), inválido!"));
  if (t("CD_ECF_MARCA").trimmed() != doAto("DS_MARCA_ECF"))
    r.erro(QStringLiteral("Marca do equipamento, (") + t("CD_ECF_MARCA") + QStringLiteral("), inválida!"));
  if (t("CD_ECF_MODELO").trimmed() != doAto("DS_MODELO_ECF"))
    r.erro(QStringLiteral("Modelo do equipamento, (") + t("CD_ECF_MODELO") + QStringLiteral("), inválido!"));
  if (t("DS_ECF_VERSAO_SB").trimmed() != doAto("DS_VERSAO_SOFTWARE_BASICO"))
    r.erro(QStringLiteral("Versão Soft Básico, (") + t("DS_ECF_VERSAO_SB") + QStringLiteral("), inválida!"));
}

void Quadro04(const AtestadoEmValidacao &a, const ContextoDaValidacao &c, RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("Quadro 04 - DADOS GERAIS DA INTERVENÇÃO"));
  const auto t = [&a](const char *nome) { return a.texto(Campo(nome)); };
  const bool fiscal = c.TipoDeUso == 1;
  const QString motivo = t("DS_INTERV_MOTIVO").left(2);
  const bool lacracaoInicial = motivo == QLatin1String("01");

  // The place code must occur in "1/2"; an empty one does not.
  const QString local = TextoDe(c, "DbComboLocal").left(1);
  if (local.isEmpty() || !QStringLiteral("1/2").contains(local)) {
    r.erro(QStringLiteral("Local da intervenção (") + t("DS_INTERV_LOCAL").trimmed() + QStringLiteral(") inválido!"));
    r.erro(QStringLiteral("Local da execução do serviço (") + t("DS_INTERV_SERVICO").trimmed() +
           QStringLiteral(") inválido!"));
  }
  // In fiscal use, service 101 needs an applied SB seal that differs from the removed one.
  if (fiscal && t("DS_INTERV_SERVICO").trimmed().left(3) == QLatin1String("101")) {
    const QString aplicado = t("NR_LAC_INT_SB_APLICADA");
    if (EstaEmBranco(aplicado))
      r.erro(QStringLiteral("Lacre SB Aplicado não informado para serviço executado com código igual a 101!"));
    else if (aplicado == t("NR_LAC_INT_SB_REMOVIDA"))
      r.erro(
          QStringLiteral("Lacres SB Removido e Aplicado devem ser diferentes para serviço executado no código 101!"));
  }
  if (!NaLista(c, "DBComboServico"))
    r.erro(QStringLiteral("Campo Serviço principal não contido na lista de serviços válidos!"));
  if (fiscal && !lacracaoInicial) {
    const QString anterior = t("ID_INTERV_ATS_ANTERIOR");
    if (EstaEmBranco(anterior))
      r.erro(QStringLiteral("Atestado anterior não informado!"));
    else if (!ContemSomenteDigitos(anterior))
      r.erro(QStringLiteral("Atestado anterior deve conter somente dígitos. Zeros à esquerda não exigidos!"));
    if (EstaEmBranco(t("NM_INTERV_EMP_ANTERIOR")))
      r.erro(QStringLiteral("Empresa anterior não informada!"));
  }
  if (fiscal && lacracaoInicial) {
    // Only the text before the first space counts as the UAP act or MD5. A text without a space
    // counts as empty, so having both filled is an error.
    const QString uap =
        c.LacracaoUAP.contains(u' ') ? c.LacracaoUAP.left(c.LacracaoUAP.indexOf(u' ')).trimmed() : QString();
    const QString md5 = c.LacracaoMD5.contains(u' ') ? c.LacracaoMD5.left(c.LacracaoMD5.indexOf(u' ')) : QString();
    if (!EstaEmBranco(uap) && !EstaEmBranco(md5))
      r.erro(QStringLiteral("Detectado concomitância entre <Ato UAP> e <MD5>! Verifique a tela de <Dados "
                            "Complementares>"));
    // A result of 0 or 2 means the complementary data was not completed. That error, or the tag
    // being 1, also enables the button that opens that data.
    const bool fechado = c.LacracaoResultado != 0 && c.LacracaoResultado != 2;
    if (!fechado || c.TagDadosComplementares == 1) {
      r.erro(QStringLiteral("Dados complementares de PAF/UAP não informados! Clique em <Dados complementares>"));
      if (c.Habilita)
        c.Habilita(QStringLiteral("btDadosComplementares"), true);
    } else if (TextoDe(c, "dbComboEmpresaAnterior").trimmed() != QLatin1String("<não exigido>") &&
               !EstaEmBranco(t("NM_INTERV_EMP_ANTERIOR"))) {
      r.erro(QStringLiteral("Empresa anterior não justificada para código do motivo da intervenção = 01!"));
    }
    // For motive "01" any previous company name is reported, whether or not the branch above
    // already reported it.
    if (!EstaEmBranco(t("NM_INTERV_EMP_ANTERIOR")))
      r.erro(QStringLiteral("Atestado anterior não justificado para código do motivo da intervenção = 01!"));
  }

  // Dates: "today" is the server's date and time.
  static const QDate kInicioDoSistema(2011, 8, 1);
  bool okInicio = true, okTermino = true;
  const QDateTime inicio = DataDoCampo(a.le(Campo("DT_INTERV_INICIO")), &okInicio);
  const QDateTime termino = DataDoCampo(a.le(Campo("DT_INTERV_TERMINO")), &okTermino);
  if (okInicio && !inicio.isValid())
    r.erro(QStringLiteral("Data de início do serviço não informada!"));
  else if (!okInicio)
    r.erro(QStringLiteral("Data de início do serviço não informada corretamente - Use o formato dd/mm/aaaa!"));
  else if (inicio.date() < kInicioDoSistema)
    r.erro(QStringLiteral("Data de início do serviço anterior a 01/08/2011!"));
  const QDateTime hoje = c.DataServidor;
  if (okTermino && !termino.isValid())
    r.erro(QStringLiteral("Data de término do serviço não informada!"));
  else if (!okTermino)
    r.erro(QStringLiteral("Data de término do serviço não informada corretamente - Use o formato dd/mm/aaaa!"));
  else if (termino.date() < kInicioDoSistema)
    r.erro(QStringLiteral("Data de término do serviço anterior a 01/08/2011!"));
  else if (std::floor(Dias(hoje)) - Dias(termino) > 30)
    r.aviso(QStringLiteral("Data atual excede ") + QString::number(qint64(std::floor(Dias(hoje)) - Dias(termino))) +
            QStringLiteral(" dias da data de término do serviço!"));
  // Order of the dates, when the end is there; a start missing or unreadable
  // was reported above and takes part in no comparison.
  if (termino.isValid()) {
    // The start is compared with the current time in full, while the end and today are compared by
    // day only. The end-before-start test uses the end's midnight against the start's full time.
    if (inicio.isValid() && Dias(inicio) > Dias(hoje))
      r.erro(QStringLiteral("Data de início  do serviço maior que data atual!"));
    else if (std::floor(Dias(termino)) > std::floor(Dias(hoje)))
      r.erro(QStringLiteral("Data de término do serviço maior que data atual!"));
    else if (!inicio.isValid())
      ;
    else if (Dias(inicio) > std::floor(Dias(termino)))
      r.erro(QStringLiteral("Data de término do serviço menor que data de início!"));
    else if (Dias(termino) - Dias(inicio) > 30)
      r.aviso(QStringLiteral("Intervalo entre data de início e fim  do serviço igual a ") +
              QString::number(qint64(Dias(termino) - Dias(inicio))) + QStringLiteral(" dias!"));
  }
}

void Quadro13(const AtestadoEmValidacao &a, RelatorioDeValidacao &r) {
  r.quadro(QStringLiteral("Quadro 13 - IDENTIFICADOR DO TÉCNICO INTERVENTOR"));
  const auto t = [&a](const char *nome) { return a.texto(Campo(nome)); };
  // CPF validity is left to ValidaCPF, while identity and name only need to be filled in.
  if (!ValidaCPF(t("CD_TECNICO_CPF")))
    r.erro(QStringLiteral("CPF do técnico interventor (") + t("CD_TECNICO_CPF") + QStringLiteral("), inválido!"));
  if (EstaEmBranco(t("CD_TECNICO_IDENTIDADE")))
    r.erro(QStringLiteral("Identidade do técnico interventor (") + t("CD_TECNICO_IDENTIDADE") +
           QStringLiteral("), não informada"));
  if (EstaEmBranco(t("NM_TECNICO_NOME")))
    r.erro(QStringLiteral("Nome do técnico interventor (") + t("NM_TECNICO_NOME") + QStringLiteral("), inválido!"));
}
