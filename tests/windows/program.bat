@echo off
rem Starts the program for startProgram in wine.mjs. The folder, LocalAppData, the program
rem and its arguments come in the environment: a path on the command line would reach cmd
rem with its quotes escaped, and one written here would be read in the OEM code page.
cd /d "%TALLIMORE_START_FOLDER%"
if errorlevel 1 exit /b 1
set "LocalAppData=%TALLIMORE_START_LOCAL%"
if defined TALLIMORE_START_ALONE goto alone
"%TALLIMORE_START_EXE%" %TALLIMORE_START_ARGS%
exit /b %errorlevel%
:alone
rem As Explorer starts it: a process of its own, given no standard handles.
start "" /wait "%TALLIMORE_START_EXE%" %TALLIMORE_START_ARGS%
