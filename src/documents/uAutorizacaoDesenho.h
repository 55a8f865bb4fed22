#pragma once
// The derived documents as pictures: the ECF's use authorization (the checks
// of its TBECF row, the accessory shown, the texts of its two forms), the
// documents that end an ECF's use and the seal-manufacture authorization, all
// pure functions so the viewer, the PDF and the tests get the same page.
#include "uAtestadoDesenho.h"

#include <QString>

// Usage type from the certificate's control flags: 6th character "2" or "3",
// anything else (a shorter string too) is fiscal use, 1.
int TipoDeUsoDoFlag(const QString &flag);

// The failures of an authorization row, each followed by a line break; empty
// when the row is complete. `flag` and `tipoEquipamento` are the certificate's.
QString FalhasDaAutorizacao(const Registro &ecf, const QString &flag, const QString &tipoEquipamento);

// The accessory written on the document.
struct AcessorioDaAutorizacao {
  QString tipo, md5, atoUap, serieUap;
};
// As registered in TBECF, replaced by the first history row: for fiscal use
// only when that row names an MD5, for the other types whenever it exists.
// `historico` null: no history row.
AcessorioDaAutorizacao EscolheAcessorio(const Registro &ecf, const Registro &historico, int tipoDeUso);

// What the document reads besides the certificate: the TBECF row, the PAF
// program, the UAP's act and the developer company (null: no row).
struct DadosDaAutorizacao {
  Registro ecf;
  AcessorioDaAutorizacao acessorio;
  Registro paf, atoUap, desenvolvedora;
};

// MD5 of the certificate number ("0000000"), its ECF act and serial.
QString CodigoDaAutorizacao(const Registro &atestado);

// Texts of the authorization, in drawing order, the mark last when due.
QList<TextoNoFormulario> TextosDaAutorizacao(const Registro &atestado, const DadosDaAutorizacao &d, int tipoDeUso,
                                             const ContextoDoAtestado &c);

// The documents that end an ECF's use: the cessation authorization (its
// fiscal data saved to a TDM file) and the cancellation certificate.
enum class DocumentoDeBaixa { Cessacao, Cancelamento };
// MD5 of the certificate's company and ECF values, each trimmed and followed
// by "/", then its number; "-VOKe" and the number again.
QString CodigoDaBaixa(const Registro &atestado);
// Texts of either document; `ecf` is the completed TBECF row.
QList<TextoNoFormulario> TextosDaBaixa(DocumentoDeBaixa doc, const Registro &atestado, const Registro &ecf,
                                       const ContextoDoAtestado &c);

// The seal-manufacture authorization of an order of TBLAC_EXT_INTERVENTORA:
// the marking every seal of the batch carries ("QAL-ECF-" + the company's TCR
// as NNNNN-N + the explanation of the six-digit sequence), the code (MD5 of
// the AFAL as stored), the PDF's name, and the texts, all bold, the mark last
// when due. `interventora` and `fabricante` are the rows read for it.
QString MarcacaoDoLacre(const QString &tcr);
QString CodigoDaAutorizacaoDeLacres(const Registro &pedido);
QString ArquivoDaAutorizacaoDeLacres(const QString &afal);
QList<TextoNoFormulario> TextosDaAutorizacaoDeLacres(const Registro &pedido, const Registro &interventora,
                                                     const Registro &fabricante, const ContextoDoAtestado &c);

// The MFD replacement authorization of a request of TBVOK_SUBST_MFD: the
// code (MD5 of the request's number in seven digits and its taxpayer, ECF,
// TDM digest and company values, trimmed, joined by "/"), the PDF's name and
// the texts, all bold, the mark last when due. The company drawn is the
// request's own.
QString CodigoDaSubstituicaoMFD(const Registro &pedido);
QString ArquivoDaSubstituicaoMFD(const Registro &pedido);
QList<TextoNoFormulario> TextosDaSubstituicaoMFD(const Registro &pedido, const ContextoDoAtestado &c);
