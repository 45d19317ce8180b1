# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer of Tabulor and Kestrune, made by tools/windows/package.sh with Debian's
# nsis. It installs for all users into Program Files, adds Start-menu entries, offers Tabulor in
# "Open with" for the table formats it reads, and registers an uninstaller that takes away
# exactly what it put down. Defines: VERSION, FILES, UNFILES (the file lists), ICON, OUTFILE.
# A 64-bit installer: it sees the 64-bit registry and Program Files as the programs do.
Target amd64-unicode
!include "LogicLib.nsh"
!include "MUI2.nsh"

!define PRODUCT "DDS generator tools"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\DDSGeneratorTools"
!define PROGID "OrvaneElectronics.Tabulor.Table"
!define HKEY_LOCAL_MACHINE 0x80000002

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ManifestDPIAware true

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "Orvane Electronics"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "GPL-3.0-or-later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
# The GPL is shown for the user to read, not to accept: it grants rights and asks nothing of
# whoever only runs the programs, so the page goes on with Next, not "I Agree".
!define MUI_LICENSEPAGE_TEXT_TOP "Tabulor and Kestrune are free software:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You may run them for any purpose. The licence sets the terms for passing them on or changing them; nothing here needs to be accepted."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${__FILEDIR__}\..\..\LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Tabulor"
!define MUI_FINISHPAGE_RUN_FUNCTION StartTabulor
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

# The installer runs elevated; Tabulor is started through the shell so that it runs as the user
# who logged in, not as the administrator (its settings and files belong to that user).
Function StartTabulor
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\tabulor.exe"'
FunctionEnd

# The formats Tabulor opens (designer/TableFiles.cpp). Tabulor is offered for them, never made
# their default program: .h, .txt, .png and .wav belong to other programs first.
!macro ForEachTableExtension MACRO
    !insertmacro ${MACRO} ".h"
    !insertmacro ${MACRO} ".inc"
    !insertmacro ${MACRO} ".asm"
    !insertmacro ${MACRO} ".txt"
    !insertmacro ${MACRO} ".csv"
    !insertmacro ${MACRO} ".bin"
    !insertmacro ${MACRO} ".wav"
    !insertmacro ${MACRO} ".png"
!macroend

!macro Offer EXT
    WriteRegStr HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}" ""
    WriteRegStr HKLM "Software\Classes\Applications\tabulor.exe\SupportedTypes" "${EXT}" ""
!macroend

# A key goes only when nothing is left in it, no subkey and no value (the default one included):
# DeleteRegKey /ifempty looks at subkeys alone, and so does Wine's SHDeleteEmptyKey.
!macro DeleteKeyIfEmpty KEY
    # KEY_READ | KEY_WOW64_64KEY
    System::Call 'advapi32::RegOpenKeyExW(p ${HKEY_LOCAL_MACHINE}, w "${KEY}", i 0, i 0x20119, *p .r0) i .r9'
    ${If} $9 = 0
        System::Call 'advapi32::RegQueryInfoKeyW(p r0, p 0, p 0, p 0, *i .r1, p 0, p 0, *i .r2, p 0, p 0, p 0, p 0) i .r9'
        System::Call 'advapi32::RegCloseKey(p r0)'
        ${If} $9 = 0
        ${AndIf} $1 = 0
        ${AndIf} $2 = 0
            DeleteRegKey HKLM "${KEY}"
        ${EndIf}
    ${EndIf}
!macroend

!macro Withdraw EXT
    DeleteRegValue HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
    !insertmacro DeleteKeyIfEmpty "Software\Classes\${EXT}\OpenWithProgids"
    !insertmacro DeleteKeyIfEmpty "Software\Classes\${EXT}"
!macroend

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Install"
    !include "${FILES}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}\Tabulor.lnk" "$INSTDIR\tabulor.exe" "" "$INSTDIR\tabulor.exe" 0
    CreateShortCut "$SMPROGRAMS\${PRODUCT}\Kestrune.lnk" "$INSTDIR\kestrune.exe" "" "$INSTDIR\kestrune.exe" 0
    CreateShortCut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "Software\Classes\${PROGID}" "" "Waveform table"
    WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\tabulor.exe,0"
    WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\tabulor.exe" "%1"'
    WriteRegStr HKLM "Software\Classes\Applications\tabulor.exe\shell\open\command" "" '"$INSTDIR\tabulor.exe" "%1"'
    WriteRegStr HKLM "Software\Classes\Applications\tabulor.exe" "FriendlyAppName" "Tabulor"
    !insertmacro ForEachTableExtension Offer

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Orvane Electronics"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tabulor.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    # SHCNE_ASSOCCHANGED: the shell reads the changed "Open with" lists again.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    !include "${UNFILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    Delete "$SMPROGRAMS\${PRODUCT}\Tabulor.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Kestrune.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"

    !insertmacro ForEachTableExtension Withdraw
    DeleteRegKey HKLM "Software\Classes\${PROGID}"
    DeleteRegKey HKLM "Software\Classes\Applications\tabulor.exe"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
