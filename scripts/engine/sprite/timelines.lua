-- Animation timelines: what their Lua key frames use. Each playing instance has an entry in
-- gAnimData (keyed by its identity) which it makes thisAnim before a key frame's text runs; after
-- the text the instance reads and clears the fields jumpto, switchtotimeline, delay, textureframe
-- and defaulttime. thisAnim.current is the running key frame: { a = timeline id, kf = index }.

gAnimData = {}

kTimePause = -1
kTimeDefault = -2

-- Plays another timeline (from a key frame, when given) and remembers where to come back to.
function Gosub( timeline, frame )
    table.insert( thisAnim.stack, thisAnim.current )
    thisAnim.switchtotimeline = timeline
    if frame then
        thisAnim.jumpto = frame
    end
end

-- Back to the key frame after the last Gosub.
function Returnsub()
    local stack = thisAnim.stack
    if #stack == 0 then
        _ALERT( "Error! Animation stack empty, but Returnsub() was called!" )
        return
    end
    local entry = table.remove( stack )
    thisAnim.switchtotimeline = entry.a
    thisAnim.jumpto = entry.kf + 1
end

function GotoFrame( frame ) thisAnim.jumpto = frame end

function GotoTimeline( timeline, frame )
    thisAnim.timeline = timeline
    if frame then
        thisAnim.jumpto = frame
    end
end
