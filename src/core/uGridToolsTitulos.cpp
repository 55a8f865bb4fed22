// Readable column titles, display formats and masks from the server column
// names, and the current record as a two-column text.
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "platform/dataset/ClientDataSet.h"

#include <utility>
#include <vector>

namespace {

// One row of the title table: a column name in upper case and the caption that
// DefineTitulosDasColunas puts in DisplayLabel.
struct Titulo {
  QString nome; // compared with the upper-case field name
  // The caption shown in place of the server's column name.
  QString titulo;
  bool pedaco = false; // the name is any piece of `nome`
};

// The table is built once, by the lambda run on the first call. A function-local static is
// initialised only once, even when first calls overlap. TituloDaColuna walks the rows in order and
// takes the first match, so an earlier row wins over a later one.
const std::vector<Titulo> &tabelaDeTitulos() {
  static const std::vector<Titulo> tabela = [] {
    std::vector<Titulo> t;
    auto add = [&t](const char *nome, const char *titulo) {
      // Every row added through add is an exact-name row. The only piece row is pushed by hand
      // below.
      t.push_back({QString::fromUtf8(nome), QString::fromUtf8(titulo), false});
    };
    add("CD_TCR", "TCR");
    add("DS_ENDERECO", "Endereço");
    add("ID_ATESTADO", "Nr.Atestado");
    add("DS_MODELO_FORMULARIO", "Modelo_Formulário");
    add("DT_TRANSMISSAO", "Transmissão");
    add("SN_ACESSO", "Senha");
    add("DT_ACESSO_VALIDADE", "Validade_Senha");
    add("DS_BAIRRO", "Bairro");
    add("FL_ACESSO_INICIAL", "Flag_Senha");
    add("FL_BLOQUEIO_USR", "Status_Usuário");
    add("DS_MUNICIPIO", "Município");
    add("DS_FONE", "Fone");
    add("CD_CEP", "CEP");
    add("CD_UF", "UF");
    add("DS_EMAIL", "Email");
    add("NM_RESPONSAVEL", "Responsável");
    add("CD_SITUACAO", "Situação");
    add("DT_SITUACAO", "Data_Situacao");
    add("IDENTIFICADOR", "Identificador");
    add("CD_CPF", "CPF");
    add("NM_EMPRESA_INTERVENTORA", "Interventora");
    add("DS_NOME", "Nome");
    add("NUMERO", "Número");
    add("IM", "Inscrição Municipal");
    add("ENDERECO", "Endereço");
    add("NF_NUMERO", "Número NF");
    add("IE_EMITENTE", "Insc.Est.Emitente");
    add("CD_CNPJ", "CNPJ");
    // This is a piece row: an upper-case name matches when it is any substring of this text. So
    // CD_IE and CD_IE_QZ both get Insc.Estadual, and so does a bare IE. CD_IE_USU is not a
    // substring, so it falls through to its own row further down.
    t.push_back({QStringLiteral("CD_IE/CD_IE_QZ"), QStringLiteral("Insc.Estadual"), true});
    add("IE_EMPRESA", "Insc.Est.Usuário");
    add("CNPJ_EMPRESA", "CNPJ Usuário");
    add("HABILITACAO", "Habilitação");
    add("ID_SITUACAO", "ID_Situação");
    add("SITUACAO", "DS_Situação");
    add("RS_ADQUIRENTE", "Usuário");
    // These are exact rows LACRE1 to LACRE6, captioned Lacre 1 to Lacre 6. A LACRE7 column finds
    // no title.
    for (int i = 1; i <= 6; ++i)
      t.push_back({QStringLiteral("LACRE%1").arg(i), QStringLiteral("Lacre %1").arg(i), false});
    add("IM_USUARIO", "Insc.Munic.Usuário");
    add("ARQ_MF", "Arquivo Mem.Fiscal");
    add("CD_MD5_ARQMF", "MD5 Arquivo Mem.Fiscal");
    add("NM_ARQUIVO", "Nome do arquivo");
    add("NR_SERIE_EQUIPAMENTO", "Série Equipamento");
    add("CD_EMPRESA_IE", "IE_Usuário");
    add("CD_EMPRESA_CNPJ", "CNPJ");
    add("NM_EMPRESA", "Usuário");
    add("CD_CNI", "Código CNI");
    add("CD_CNPJ_USU", "CNPJ Usuário");
    add("CD_CNPJ_INT", "CNPJ Interventor");
    add("CD_IE_USU", "Insc.Est.Usuário");
    add("CD_IE_INT", "Insc.Est.Interventor");
    add("CD_IM_USU", "Insc.Munic.Usuário");
    add("NM_INTERVENTORA", "Interventora");
    add("CD_CPAD_DE", "CPAD_DE");
    add("CD_CPAD_AE", "CPAD_AE");
    add("CD_ATO_HOMOLOGATORIO", "Ato de Registro");
    add("NF_DATA", "Data NF");
    add("ID_COM_ALT_PAF", "Identificador");
    add("DS_VERSAO_SOFT", "Versão");
    add("NM_EMITENTE", "Emitente-Nome");
    add("CD_EMITENTE_TCR", "Emitente-TCR");
    add("CD_EMPRESA_IM", "Empresa-IM");
    add("DS_EMPRESA_ENDERECO", "Empresa-Endereço");
    add("DS_EMPRESA_BAIRRO", "Empresa-Bairro");
    add("DS_EMPRESA_MUNICIPIO", "Empresa-Município");
    add("CD_EMPRESA_CEP", "Empresa-CEP");
    add("SG_EMPRESA_UF", "Empresa-UF");
    add("TP_ACESSORIO", "Acessório-Tipo");
    add("CD_ATO_REGISTRO_UAP", "Ato Registro-UAP");
    add("DS_MARCA_UAP", "UAP-Marca");
    add("DS_MODELO_UAP", "UAP-Modelo");
    add("DS_VERSAO_UAP", "UAP-Versão");
    add("NR_FABRICACAO_UAP", "UAP-Nr.Fabricação");
    add("CD_MD5", "Aplicativo-MD5");
    add("DS_APLICATIVO", "Aplicativo");
    add("DS_ARQ_EXEC_PRINC", "Aplicativo-Nome Principal");
    add("CD_VERSAO", "Aplicativo-Versão");
    add("TP_DESENVOLVIMENTO", "Aplicativo-Tipo Desenvolvimento");
    add("CD_TCR_EMP_DES", "Desenvolvedor-TCR");
    add("NM_EMPRESA_DES", "Desenvolvedor-Nome");
    // These are twenty-four exact rows, CD_ECF_NUMFAB1 to CD_ECF_NUMFAB24, each keeping its number
    // in the caption.
    for (int i = 1; i <= 24; ++i)
      t.push_back({QStringLiteral("CD_ECF_NUMFAB%1").arg(i), QStringLiteral("ECF-Nr.Fabricação %1").arg(i), false});
    add("DT_EMISSAO", "Emissão");
    add("NM_LACRE_INICIAL", "Lacre Inicial");
    add("NM_LACRE_FINAL", "Lacre Final");
    add("CD_TCR_INTERVENTORA", "TCR Interventora");
    add("QT_LACRE", "Qtde.Lacres");
    add("DS_MARCA_LACRE", "Marca");
    add("DS_SITUACAO", "Situação");
    add("DT_ALT_REGISTRO", "Registro");
    add("INTERVENCAO", "Intervenção");
    add("E.NR_ANO_AUTORIZACAO", "Nr.Ano Autorização");
    add("NR_PROCESSAMENTO", "Nr.Processamento");
    add("DT_AUTORIZACAO", "Data Autorização");
    add("DT_CESSACAO", "Data Cessação");
    add("DT_HORA_PROCESSAMENTO", "Hora Processamento");
    add("DS_LOGIN_USUARIO", "Login-Usuário");
    add("FL_CONFIRMADO", "Confirmado");
    add("NM_FABRICAO_UAP", "Nr.Fabricação UAP");
    add("DT_CANCELAMENTO", "Data Cancelamento");
    add("NM_VOK", "Nr.VOK");
    add("DS_RECADASTRAMENTO", "Status Recadastramento");
    add("CD_NM_ARQUIVO", "Nome Arquivo MF");
    add("CD_NUCLEO_CNPJ_EMP_USR", "Núcleo CNPJ");
    add("DS_EMP_USR", "Empresa Usuária do PAF");
    add("DS_LAUDO_TECNICO", "Laudo Técnico");
    add("DS_ORGAO_ANALISADOR", "Órgão Analisador");
    add("CD_DESPACHO_QAL_CONFAZ", "Despacho QAL/CONFAZ");
    add("DT_PRAZO_VALIDADE_LAUDO", "Prazo Validade Laudo");
    add("DS_MOTIVO_SITUACAO", "Motivo Situação");
    add("DT_PRAZO_ATUALIZACAO", "Prazo Atualização");
    add("DS_CAIXA_ARQUIVO", "Caixa Arquivo");
    add("DS_OBSERVACAO", "Observações");
    add("CD_VERSAO_ER", "Versão ER");
    add("DS_VERSAO_ER", "Descrição");
    add("FL_LIBERADA", "Liberada-QZ");
    add("DT_VIGENCIA_PAF", "Data Situação");
    add("NM_TAMANHO", "Tamanho");
    add("DT_GERACAO", "Data Geração");
    add("DS_LING_PROG", "Linguagem de Programação");
    add("DS_SO", "Sistema Operacional");
    add("DS_BD", "Tipo de Banco de Dados");
    add("CD_DOC_IDENTIDADE", "Docto.Identidade");
    add("DT_INICIO", "Data Início");
    add("DT_FIM", "Data Fim");
    add("CD_MD5_ARQUIVO", "MD5-Arquivo MF");
    return t;
  }();
  return tabela;
}

// Only the two string kinds count. A Memo column is not a text here, so it never gets a document
// mask.
bool ehTexto(FieldType t) { return t == FieldType::String || t == FieldType::WideString; }

// A column holds a whole number of the kind when the kind is one of the
// "_"-separated words of its name: NR_SERIE_EQUIPAMENTO holds no IE, and
// IE_NUCLEO or CD_NUCLEO_CNPJ_EMP_USR only a piece of one. The IE's word is
// one that another follows ("IE_"), as it always was: CD_IE, the edited IE of
// the registers, stays a plain box that takes what is typed and says why not.
bool ehNumeroDoTipo(const QStringList &palavras, QLatin1String tipo, bool seguidaDeOutra = false) {
  // A name that has any of these words anywhere holds only part of a number, so it gets no mask
  // whatever its other words are. For example, CD_NUCLEO_CNPJ_EMP_USR has CNPJ but also NUCLEO.
  static const QStringList pedacos = {QStringLiteral("NUCLEO"), QStringLiteral("FILIAL"), QStringLiteral("DV")};
  // With seguidaDeOutra the last word is left out of the search, so the kind needs another word
  // after it. IE_EMITENTE splits into IE, EMITENTE and passes; CD_IE splits into CD, IE and fails.
  // A one-word name IE leaves an empty list and fails. Words are compared whole and
  // case-sensitively, and callers pass upper-case names.
  if (!palavras.mid(0, seguidaDeOutra ? palavras.size() - 1 : palavras.size()).contains(tipo))
    return false;
  for (const QString &p : pedacos)
    if (palavras.contains(p))
      return false;
  return true;
}

QString mascaraDoTexto(const QString &nome) {
  // SkipEmptyParts drops the empty words from doubled or edge underscores, so _CD__CPF_ gives CD,
  // CPF.
  const QStringList palavras = nome.split(u'_', Qt::SkipEmptyParts);
  // The kinds are tried in this order and the first found decides. IE_CNPJ has both words and gets
  // the IE mask.
  if (ehNumeroDoTipo(palavras, QLatin1String("IE"), true))
    return QStringLiteral("999.999999-9999;0;_");
  if (ehNumeroDoTipo(palavras, QLatin1String("CNPJ")))
    return QStringLiteral("99.999.999/9999-99;0;_");
  if (ehNumeroDoTipo(palavras, QLatin1String("CNIEE")))
    return QStringLiteral("99.99.99;0;_");
  if (ehNumeroDoTipo(palavras, QLatin1String("CPF")))
    return QStringLiteral("999.999.999-99;0;_");
  // An empty result means no rule applies, and DefineTitulosDasColunas then leaves EditMask as it
  // was.
  return QString();
}

} // namespace

// Names that read as quantities, amounts or totals get a thousands-separated format; every other
// integer gets an empty one. QT_LACRE gives #,##0 and ID_ATESTADO gives empty. The tests run on
// the upper-cased name, so qt_lacre matches too. QTD, QUANT and TOTAL count wherever they sit,
// while QT and VL count only at the start.
QString FormatoDoInteiro(const QString &nomeDoCampo) {
  const QString nome = nomeDoCampo.toUpper();
  const bool quantidade = nome.startsWith(QLatin1String("QT")) || nome.contains(QLatin1String("QTD")) ||
                          nome.contains(QLatin1String("QUANT")) || nome.startsWith(QLatin1String("VL")) ||
                          nome.contains(QLatin1String("TOTAL"));
  return quantidade ? QStringLiteral("#,##0") : QString();
}

// The name is upper-cased before the lookup, so cd_cnpj finds the CD_CNPJ row. An empty name
// returns at once, which keeps it away from the piece row: every text contains the empty one.
QString TituloDaColuna(const QString &nomeDoCampo) {
  const QString nome = nomeDoCampo.toUpper();
  if (nome.isEmpty())
    return QString();
  for (const Titulo &t : tabelaDeTitulos())
    if (t.pedaco ? t.nome.contains(nome) : t.nome == nome)
      return t.titulo;
  return QString();
}

// Each field is handled in turn: hidden if listed, given a format by type, a title from the table
// and a mask, then widened to fit them. A null dataset is left alone.
void DefineTitulosDasColunas(ClientDataSet *ds) {
  if (!ds)
    return;
  for (Field *f : ds->Fields()) {
    const QString nome = f->FieldName().toUpper();
    const FieldType tipo = f->DataType();
    // These two tests use the field name as it is, case and all, unlike the upper-cased nome used
    // elsewhere. A field named id stays visible.
    if (f->FieldName() == QLatin1String("ID") || f->FieldName() == QLatin1String("SN_ACESSO"))
      f->Visible = false;
    switch (tipo) {
    // Only Integer gets the quantity format. LargeInt and the other types keep whatever
    // DisplayFormat they had.
    case FieldType::Integer:
      f->DisplayFormat = FormatoDoInteiro(nome);
      break;
    case FieldType::Date:
      // These date and date-time formats are the ones the CSV exporter's column formatter
      // recognises for its direct path.
      f->DisplayFormat = QStringLiteral("dd/mm/yyyy");
      break;
    case FieldType::DateTime:
    case FieldType::Timestamp:
      f->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:mm:ss");
      break;
    default:
      break;
    }
    if (nome == QLatin1String("DS_LOGIN_USUARIO"))
      f->Visible = false;

    const QString titulo = TituloDaColuna(nome);
    if (!titulo.isEmpty())
      f->DisplayLabel = titulo;
    // This mask is set before the type branch below. If NF_DATA is a Date field, the date branch
    // replaces it with !00/00/0000;1;_. As a string field it keeps it, because mascaraDoTexto has
    // no rule for NF_DATA.
    if (nome == QLatin1String("NF_DATA"))
      f->EditMask = QStringLiteral("!0000/00/00;0;_");

    if (ehTexto(tipo)) {
      // CNPJ_INTERVENTORA gets no document mask, though its words alone would give it the CNPJ
      // one.
      if (nome != QLatin1String("CNPJ_INTERVENTORA")) {
        const QString m = mascaraDoTexto(nome);
        if (!m.isEmpty())
          f->EditMask = m;
      }
    } else if (tipo == FieldType::Date) {
      f->EditMask = QStringLiteral("!00/00/0000;1;_");
    } else if (tipo == FieldType::DateTime || tipo == FieldType::Timestamp) {
      // This is a substring test on the joined text: DT_INTERV_INICIO and DT_INTERV_TERMINO get
      // the date-only mask, as would any name that is a piece of that text.
      if (QStringLiteral("DT_INTERV_INICIO/DT_INTERV_TERMINO").contains(nome))
        f->EditMask = QStringLiteral("!00/00/0000;1;_");
      else
        f->EditMask = QStringLiteral("!00/00/0000-00:00:00;1;_");
    }

    // The width is the largest of the set width (or the field size when none is set), the caption
    // length and the whole mask text length. Worked example: CD_CNPJ as a string of size 14
    // captioned CNPJ gets the 22-character mask text 99.999.999/9999-99;0;_, so its width becomes
    // 22.
    const int atual = f->DisplayWidth > 0 ? f->DisplayWidth : f->Size();
    f->DisplayWidth = std::max({atual, int(f->DisplayName().size()), int(f->EditMask.size())});
  }
}

// Each visible field of the current record goes on its own line under a two-line header, and lines
// end in CR LF. A null or closed dataset gives an empty string.
QString RegistroComoTexto(ClientDataSet *ds) {
  if (!ds || !ds->Active())
    return QString();
  static const QString fimDeLinha = QStringLiteral("\r\n");
  QString texto = AlinhaEsquerda(QStringLiteral("T Í T U L O"), 35) + QStringLiteral("  C O N T E Ú D O") + fimDeLinha;
  texto += QString(100, u'-') + fimDeLinha;
  for (Field *f : ds->Fields()) {
    if (!f->Visible)
      continue;
    QString valor;
    // A visible field of an unlisted type, such as Memo, LargeInt, Decimal or Time, is skipped and
    // gets no line. Strings and numbers take AsString.
    switch (f->DataType()) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Integer:
    case FieldType::Float:
      valor = f->AsString();
      break;
    case FieldType::Date:
      // A null date or date-time prints as an empty value rather than going through AsDateTime.
      valor = f->IsNull() ? QString() : f->AsDateTime().toString(QStringLiteral("dd/MM/yyyy"));
      break;
    case FieldType::DateTime:
    case FieldType::Timestamp:
      valor = f->IsNull() ? QString() : f->AsDateTime().toString(QStringLiteral("dd/MM/yyyy - hh:mm:ss"));
      break;
    default:
      continue;
    }
    // The caption is padded with dots and cut to 35 characters. Caption CNPJ gets 31 dots; a
    // 40-character caption loses its last 5.
    texto += (f->DisplayName() + QString(35, u'.')).left(35) + QStringLiteral(": ") + valor + fimDeLinha;
  }
  return texto;
}
