-- The window script library: constants, dialog building, the message loop and the helpers
-- that dialog scripts and "scripts/mainloop.lua" are written against. It runs once when the
-- window script starts; scripts may replace any of its functions.

-- Text alignment, button types, layers and coordinate markers.
kHAlignLeft = 0
kHAlignCenter = 1
kHAlignRight = 2
kVAlignTop = 0
kVAlignCenter = 4
kVAlignBottom = 8
kNoWrap = 16
kPush = 0
kToggle = 1
kRadio = 2
kAllLayers = -1
kCenter = 80000
kMax = 160000
kDefault = 128
kPushButtonAlignment = kHAlignCenter + kVAlignCenter
kRadioButtonAlignment = kHAlignLeft + kVAlignCenter
kToggleButtonAlignment = kHAlignCenter + kVAlignCenter

-- Message kinds.
kGeneric = 0
kCloseWindow = 1
kDefaultAction = 2
kButtonPress = 3
kPressAnyKey = 4
kQuitNow = 5
kModalClosed = 6
kTextEditChanged = 7
kCommandOnly = 8
kSliderValChanged = 9
kSliderMouseUp = 10
kSliderPageUp = 11
kSliderPageDown = 12
kLowMemoryWarning = 13
kUserMessageBase = 1000

-- Game-state keys.
kCmdLine = "cmdline"
kLevel = "level"
kSubLevel = "sublevel"
kPause = "pause"
kMute = "mute"
kBreakNow = "breaknow"
kScore = "score"
kGameMode = "gamemode"
kGameOver = "gameover"
kRestartButton = "restartbutton"
kSystemMode = "systemmode"
kMaxLevel = "maxlevel"
kCheatMode = "cheatmode"
kComputerId = "computerid"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

-- Script-side state.
gDeferredCommand = nil
gReturnValue = nil
idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0
gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}
local delayedUnloads = {}

-- Each closure keeps its own arguments; select('#') keeps trailing nils.
function GetClosure( f, ... )
    local n = select( '#', ... )
    local args = { ... }
    return function() return f( unpack( args, 1, n ) ) end
end

---------------------------------------------------------------------------------------------
-- Dialog building

function Creating( className, t ) end
function CustomCreator( ... ) end

function DoWindow( t )
    t.beginGroup = gBeginGroup
    gBeginGroup = 0
    GenericCreate( t )
    MakeDialog( t )
    PopWindow()
end

function MakeDialog( t )
    local style = gCurrentDefaultStyle
    if t.name and t.name ~= "" then
        SetWindowName( t.name )
    end
    for _, child in ipairs( t ) do
        child()
    end
    typename = t.typename
    SetDefaultStyle( style )
    if typename then
        PostCreate( t, typename )
    end
end

function SetBeginGroup() gBeginGroup = 1 end
function BeginGroup() return SetBeginGroup end
function SetDefaultStyle( style ) gCurrentDefaultStyle = style end
function SetStyle( style ) return function() SetDefaultStyle( style ) end end

function AppendStyle( style )
    return function()
        style.parent = gCurrentDefaultStyle
        SetDefaultStyle( style )
    end
end

function ModifyStyle( t )
    return function()
        for k, v in pairs( t ) do
            gCurrentDefaultStyle[k] = v
        end
    end
end

function PopStyle()
    return function()
        if gCurrentDefaultStyle.parent then
            SetDefaultStyle( gCurrentDefaultStyle.parent )
        end
    end
end

function GetTag( t, key, recursing )
    if t[key] ~= nil then
        return t[key]
    end
    if not recursing then
        return GetTag( gCurrentDefaultStyle, key, true )
    end
    if t.parent then
        return GetTag( t.parent, key, true )
    end
    return nil
end

function SetFocus( name ) RealSetFocus( name ) end
function SetDefault( ... ) return function() end end
function Group( t ) return function() MakeDialog( t ) end end
function SelectLayer( layer ) return function() DoSelectLayer( layer ) end end
function FitToChildren() return function() DoFitToChildren() end end

function Color( r, g, b, a )
    return { r / 255, g / 255, b / 255, a and a / 255 or 1 }
end

function FColor( r, g, b, a )
    return { r, g, b, a or 1 }
end

function Push( value ) table.insert( gParent, 1, value ) end
function Pop() table.remove( gParent, 1 ) end

function DistributeX( n )
    divisor = n + 1
    d = {}
    for i = 1, n do
        d[i] = i / divisor * gDialogWidth
    end
    return d
end

function DistributeY( n )
    local result = {}
    for i = 1, n do
        result[i] = i / ( n + 1 ) * gDialogHeight
    end
    return result
end

---------------------------------------------------------------------------------------------
-- The message loop. Both queues are taken from their end: the newest entry first.

local function takeLast( queue )
    local n = #queue
    if n == 0 then return nil end
    local value = queue[n]
    queue[n] = nil
    return value
end

-- A command that fails (a button's command, a line typed in the console) is reported through
-- _ALERT, which writes the trace log and the console when one is attached, and answers nil: the
-- loop that ran it goes on waiting. Commands may wait for messages themselves, across the pcall.
local function runCommand( command )
    local ok, result = pcall( command )
    if ok then
        return result
    end
    _ALERT( tostring( result ) )
    return nil
end

function WaitForMessage( timeout, skipQueue )
    while true do
        if not skipQueue then
            local queued = takeLast( gMessageQueue )
            if queued ~= nil then
                return queued
            end
        end
        local message, command = HandleGetMessage( timeout )
        if command then
            -- The command runs first; a message that came with it waits in the queue.
            gYieldResult = runCommand( command )
            if message ~= nil then
                table.insert( gMessageQueue, message )
            end
        else
            local queuedCommand = takeLast( gCommandQueue )
            if queuedCommand then
                gYieldResult = runCommand( queuedCommand )
                if message ~= nil then
                    table.insert( gMessageQueue, message )
                end
            else
                return message
            end
        end
    end
end

function FlushMessages()
    while HandleGetMessage( 1 ) ~= nil do
    end
    gMessageQueue = {}
    gCommandQueue = {}
end

function Yield( ... )
    return coroutine.yield( ... )
end

function Pause( ms, abortable )
    local finish = GetTimer() + ms
    while true do
        local remaining = finish - GetTimer()
        if remaining <= 0 then
            return
        end
        -- Skip the queue: what this loop takes out it puts back.
        local message = WaitForMessage( remaining, true )
        if message ~= nil then
            if abortable and message.type == kPressAnyKey then
                return
            end
            table.insert( gMessageQueue, message )
        end
    end
end

---------------------------------------------------------------------------------------------
-- Dialog flow

function ReadFile( name )
    local chunk = assert( loadfile( name ) )
    return chunk()
end

function WaitForCloseMessage( name )
    while true do
        local message = WaitForMessage()
        gLastMessage = message
        if message ~= nil and message.type == kModalClosed then
            if message.name == name then
                return
            end
            gClosedWindows[message.name] = true
        end
        if gClosedWindows[name] then
            gClosedWindows[name] = nil
            return
        end
    end
end

function DoModal( script )
    local name = PushModal( script )
    ReadFile( script )
    DoFitToChildren()
    WaitForCloseMessage( name )
    local result = gReturnValue
    gReturnValue = nil
    return result
end

function DoMainWindow( script )
    PushModal( script )
    local depth = GetWindowDepth()
    ReadFile( script )
    DoFitToChildren()
    repeat
        gLastMessage = WaitForMessage()
    until GetWindowDepth() < depth
end

function DisplayDialog( t )
    local script = t and t[1]
    if not script or script == "" then
        DebugOut( "DisplayDialog called with empty script; aborting" )
        return
    end
    local name = PushModal( script )
    gDialogTable = t
    ReadFile( script )
    WaitForCloseMessage( name )
    local result = gReturnValue
    gReturnValue = nil
    return result
end

function ModalReturn( value ) gReturnValue = value end

function CloseWindow( ... )
    PostMessage( CreateCloseMessage() )
    if select( '#', ... ) > 0 then
        ModalReturn( ( ... ) )
    end
end

function PopModal( name ) DoPopModal( name ) end

function SwapToModal( script )
    ClearModalChildren()
    ReadFile( script )
    DoFitToChildren()
end

---------------------------------------------------------------------------------------------
-- Movies run outside the coroutine, through gDeferredCommand.

function StartMovie( movie, translate, allowInput )
    DebugOut( "StartMovie: Movie:" .. tostring( movie ) .. " Translate:" .. tostring( translate ) ..
              "  AllowInput:" .. tostring( allowInput ) )
    gDeferredCommand = function() return _StartMovie( movie, translate, allowInput ) end
    local result = Yield()
    DebugOut( "StartMovie xResult = " .. tostring( result ) )
    return result
end

function IsMoviePlaying()
    gDeferredCommand = function() return _IsMoviePlaying() end
    return Yield()
end

function SetMovieVariable( name, value )
    gDeferredCommand = function() return _SetMovieVariable( name, value ) end
    return Yield()
end

function GetMovieVariable( name, default )
    gDeferredCommand = function() return _GetMovieVariable( name, default ) end
    return Yield()
end

function DisplaySplash( movie, image, duration )
    local name = PushModal( "DisplaySplash" )
    local translate = GetTag( {}, "translate" ) or false
    local allowInput = GetTag( {}, "allowInput" ) or false
    inMovie = StartMovie( movie, translate, allowInput )
    local finish = GetTimer() + duration
    local disableAbort = GetTag( {}, "disableAbort" ) or false
    if not inMovie then
        local overlay = GetTag( {}, "splashoverlay" ) or Group( {} )
        if not image then
            PopModal( name )
            return
        end
        MakeDialog { Bitmap { name = "splashimage", image = image, autoscale = true, overlay } }
        UpdateWindow()
        Pause( 50 )
        UpdateWindow()
        Pause( 50 )
    end
    if inMovie or ImageLoaded( "splashimage" ) then
        while true do
            local message = WaitForMessage( 1 )
            if not inMovie and GetTimer() > finish then
                DebugOut( "timeout!" )
                break
            elseif message ~= nil then
                if message.type == kCloseWindow then
                    DebugOut( "message == kCloseWindow" )
                    break
                elseif message.type == kModalClosed then
                    if message.name == name then
                        DebugOut( "message == kModalClosed" )
                        break
                    end
                    gClosedWindows[message.name] = true
                elseif message.type == kPressAnyKey and not disableAbort then
                    break
                end
            end
            if inMovie and not IsMoviePlaying() then
                break
            end
        end
    end
    if inMovie then
        StopMovie()
    end
    PopModal( name )
end

---------------------------------------------------------------------------------------------
-- Strings, bitmaps, states, hot keys and asset lists

function GetString( id, a1, a2, a3, a4, a5 )
    local function text( v )
        if v == nil then return "" end
        return tostring( v )
    end
    return _GetString( id, text( a1 ), text( a2 ), text( a3 ), text( a4 ), text( a5 ) )
end

function SetBitmap( name, image, scale )
    _SetBitmap( name, image, scale or 1 )
end

function SetState( key, value )
    if type( value ) == "boolean" then
        value = value and 1 or 0
    end
    _SetState( tostring( key ), tostring( value ) )
end

function RegisterHotkey( key, command )
    if key and command then
        _RegisterHotkey( key, command )
    end
end

function Load( file, group ) _Load( file, group or "" ) end
function Unload( file, group ) _Unload( file, group or "" ) end

function DelayedUnload( file, group )
    table.insert( delayedUnloads, { file, group } )
end

function Flush()
    for _, pair in ipairs( delayedUnloads ) do
        Unload( pair[1], pair[2] )
    end
    delayedUnloads = {}
end

---------------------------------------------------------------------------------------------
-- Functions other hosts provide, so that scripts shared with them run unchanged.

local function nothing() end
local function zero() return 0 end
local function no() return false end
for _, name in ipairs { "FB_SetState", "Facebook_PostNewsStream", "Facebook_PostPhoto", "Facebook_FriendList",
                        "FBPauseAudio", "Facebook_TriggerMedalPopup", "Facebook_StartLogin",
                        "Facebook_UpdateLogin", "Facebook_StopLogin", "Facebook_StartLogout",
                        "Facebook_UpdateLogout", "Facebook_StopLogout", "Facebook_IsLoggedIn",
                        "Facebook_SaveCurrentUser", "Facebook_LogoutCurrentUser", "Facebook_RemoveRequest",
                        "SetGlobalIntPreference", "CommitQueuedSaves" } do
    _G[name] = nothing
end
for _, name in ipairs { "FB_GetScreenWidth", "FB_GetScreenHeight", "GetModalWindowTime",
                        "GetGlobalIntPreference" } do
    _G[name] = zero
end
function FB_GetTopModalWindow() return "" end
IsModalWindowOpen = no
Facebook_IsVersionTwo = no
