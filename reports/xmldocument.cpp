#include "reports/xmldocument.h"

#include "reports/markuptext.h"

XmlDocument::XmlDocument(std::string &text) : m_text(text)
{
    m_text += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";
}

void XmlDocument::Indent(int depth)
{
    m_text.append(static_cast<std::size_t>(depth), '\t');
}

void XmlDocument::Open(const char *name, int depth)
{
    Indent(depth);
    m_text += '<';
    m_text += name;
    m_text += ">\r\n";
}

void XmlDocument::Close(const char *name, int depth)
{
    Indent(depth);
    m_text += "</";
    m_text += name;
    m_text += ">\r\n";
}

void XmlDocument::Element(const char *name, std::string_view value, int depth)
{
    Indent(depth);
    m_text += '<';
    m_text += name;
    m_text += '>';
    AppendXmlText(m_text, value);
    m_text += "</";
    m_text += name;
    m_text += ">\r\n";
}
