/*
 * Builds the application manifest as one XML string, line by line, with only the processor
 * architecture filled in by the caller.
 */
#include "res/manifest.h"

namespace res {

std::string Manifest(std::string_view architecture) {
    std::string text;
    text += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    text += "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n";
    text += "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n";
    text += "    <security>\n";
    text += "      <requestedPrivileges>\n";
    // asInvoker runs the program with the rights of whoever starts it.
    text += "        <requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>\n";
    text += "      </requestedPrivileges>\n";
    text += "    </security>\n";
    text += "  </trustInfo>\n";
    text += "  <dependency>\n";
    text += "    <dependentAssembly>\n";
    text += "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" "
            "version=\"6.0.0.0\" processorArchitecture=\"";
    // Inserted as given with no escaping, so architecture must be a plain token without quotes.
    text += architecture;
    text += "\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n";
    text += "    </dependentAssembly>\n";
    text += "  </dependency>\n";
    text += "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n";
    text += "    <windowsSettings>\n";
    text += "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true"
            "</dpiAware>\n";
    text += "    </windowsSettings>\n";
    text += "  </application>\n";
    text += "</assembly>\n";
    return text;
}

} // namespace res
