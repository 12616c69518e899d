-- wrk script: every request is the version check as the app sends it
-- (POST, JSON body, the headers it sets).
wrk.method = "POST"
wrk.body = '{"version":"1.0.0","gamechannel_id":"gp","device_id":"bench-device","lang":"en"}'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Accept"] = "application/json"
