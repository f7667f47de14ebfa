// The web console's reading of a browser's request: the pieces put together by the
// assembler (the first byte gives the size of the pieces), then the form fields read from
// the assembled request.
#include "server/web/webform.h"
#include "server/web/webrequestassembler.h"

#include <cstddef>
#include <cstdint>

using namespace kuv;

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0];
    const QByteArray request(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    WebRequestAssembler assembler;
    WebRequestAssembler::Assembly assembly = WebRequestAssembler::Assembly::Incomplete;
    for (qsizetype at = 0; at < request.size() && assembly == WebRequestAssembler::Assembly::Incomplete;
         at += piece)
        assembly = assembler.add(7, request.mid(at, piece));
    const QByteArray assembled = assembler.take(7);
    (void)WebRequestAssembler::declaredLength(assembled);
    const WebForm form = WebForm::parse(assembled);
    (void)form.GetFormVariable(u"CMD"_s);
    (void)form.contains(u"SESSIONID"_s);
    return 0;
}
