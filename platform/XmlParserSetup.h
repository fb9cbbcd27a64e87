#pragma once

// What every libxml2 parse of the platform layer sets up first (internal to platform/).

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <mutex>

namespace XmlParserSetup {

inline void ensureLibxmlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

inline void ignoreGenericError(void*, const char*, ...) { }

// Errors outside the parser's own domain (character conversion, for one) go to libxml2's generic handler,
// which prints to stderr. The handler is per thread; it is swapped only for the length of one parse.
class GenericErrorsSilenced {
public:
    GenericErrorsSilenced()
        : mHandler(xmlGenericError)
        , mContext(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
    }
    ~GenericErrorsSilenced() { xmlSetGenericErrorFunc(mContext, mHandler); }
    GenericErrorsSilenced(const GenericErrorsSilenced&) = delete;
    GenericErrorsSilenced& operator=(const GenericErrorsSilenced&) = delete;

private:
    xmlGenericErrorFunc mHandler;
    void* mContext;
};

// Ends a parse whose document the caller does not keep: the document the parser built (if any) and the parser.
inline void freeParserAndDocument(xmlParserCtxtPtr ctxt)
{
    if (ctxt->myDoc)
        xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    ctxt->_private = nullptr;
    xmlFreeParserCtxt(ctxt);
}

} // namespace XmlParserSetup
