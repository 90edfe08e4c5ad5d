; The Windows installer of gkconvert: made by scripts/package-windows.sh from the
; package's folder (STAGE), with a Chinese interface, a Start-menu entry and an
; uninstaller. Silent: gkconvert-VERSION-setup.exe /S /D=C:\path
Unicode True
; The x86 stub does not run on a 64-bit-only Windows (or Wine); the programs are x64.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "x64.nsh"

Name "gkconvert ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\gkconvert"
InstallDirRegKey HKLM "Software\gkconvert" "InstallDir"
RequestExecutionLevel admin
BrandingText "gkconvert ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\gkconvert"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\gkconvert.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section "gkconvert" Main
    SectionIn RO
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "Software\gkconvert" "InstallDir" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "gkconvert 公里网坐标换算"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\gkconvert.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    SetShellVarContext all
    CreateDirectory "$SMPROGRAMS\gkconvert"
    CreateShortCut "$SMPROGRAMS\gkconvert\gkconvert 公里网坐标换算.lnk" "$INSTDIR\bin\gkconvert.exe"
    CreateShortCut "$SMPROGRAMS\gkconvert\卸载 gkconvert.lnk" "$INSTDIR\uninstall.exe"
SectionEnd

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "gkconvert 需要 64 位 Windows。"
        Abort
    ${EndIf}
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\gkconvert\*.lnk"
    RMDir "$SMPROGRAMS\gkconvert"
    ; Only what the installer put there: the folders it made, and this program.
    RMDir /r "$INSTDIR\bin"
    RMDir /r "$INSTDIR\share"
    RMDir /r "$INSTDIR\licences"
    Delete "$INSTDIR\README.md"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\gkconvert"
SectionEnd
